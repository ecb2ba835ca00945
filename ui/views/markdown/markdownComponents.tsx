import type { Element } from 'hast';
import { Image as ImageIcon } from 'lucide-react';
import type { ComponentPropsWithoutRef, MouseEvent } from 'react';
import { defaultUrlTransform, type Components, type UrlTransform } from 'react-markdown';

import { openUrl } from '../../core/commands';
import { CodeBlock } from './CodeBlock';

// How answer Markdown maps to elements. Code wraps its lines instead of
// scrolling sideways (the overlay is narrow); links open in the user's
// browser rather than replacing the overlay's page. Images load only from the
// app itself or from data the answer carries: a remote address in an answer
// could report whatever the model was led to put into it, so it shows as a
// link naming its host, opened only when the user clicks it.

function openInBrowser(event: MouseEvent<HTMLAnchorElement>) {
  const href = event.currentTarget.getAttribute('href');
  event.preventDefault();
  if (!href || !/^(https?:|mailto:|tel:)/i.test(href)) return;
  openUrl(href).catch((error: unknown) => console.error('[ui] Failed to open link:', error));
}

function Link({ node: _node, ...props }: ComponentPropsWithoutRef<'a'> & { node?: unknown }) {
  return <a {...props} onClick={openInBrowser} rel="noreferrer" />;
}

function Table({ node: _node, ...props }: ComponentPropsWithoutRef<'table'> & { node?: unknown }) {
  return (
    <div className="md-table-wrap">
      <table {...props} />
    </div>
  );
}

function textOf(node: Element): string {
  return node.children
    .map((child) => {
      if (child.type === 'text') return child.value;
      return child.type === 'element' ? textOf(child) : '';
    })
    .join('');
}

function languageOf(code: Element): string | null {
  const names = code.properties.className;
  const name = Array.isArray(names)
    ? names.map(String).find((n) => n.startsWith('language-'))
    : undefined;
  return name ? name.slice('language-'.length).toLowerCase() : null;
}

function Pre({ node, ...props }: ComponentPropsWithoutRef<'pre'> & { node?: Element }) {
  const code = node?.children.find(
    (child): child is Element => child.type === 'element' && child.tagName === 'code',
  );
  if (!code) return <pre className="md-code-block" {...props} />;
  return <CodeBlock code={textOf(code)} language={languageOf(code)} />;
}

/** Whether an image address is the app's own or data the page already holds. */
export function isLocalImage(src: string): boolean {
  try {
    const url = new URL(src, window.location.href);
    if (url.protocol === 'data:' || url.protocol === 'blob:') return true;
    // Compared by scheme and host: the app's own scheme has an opaque origin.
    return url.protocol === window.location.protocol && url.host === window.location.host;
  } catch {
    return false;
  }
}

function hostOf(src: string): string {
  try {
    return new URL(src, window.location.href).host || src;
  } catch {
    return src;
  }
}

function Image({
  node: _node,
  src,
  alt,
  ...props
}: ComponentPropsWithoutRef<'img'> & { node?: unknown }) {
  if (typeof src !== 'string' || src === '') return alt ? <span>{alt}</span> : null;
  if (isLocalImage(src)) return <img src={src} alt={alt ?? ''} {...props} />;
  const host = hostOf(src);
  return (
    <a
      href={src}
      className="md-remote-image"
      title={alt ? `${alt} (${src})` : src}
      aria-label={`Image from ${host}`}
      onClick={openInBrowser}
      rel="noreferrer"
    >
      <ImageIcon size={14} aria-hidden />
      <span>{host}</span>
    </a>
  );
}

function Code({
  node: _node,
  className,
  ...props
}: ComponentPropsWithoutRef<'code'> & { node?: unknown }) {
  return <code className={className ? `md-code ${className}` : 'md-code'} {...props} />;
}

export const markdownComponents: Components = {
  a: Link,
  table: Table,
  pre: Pre,
  code: Code,
  img: Image,
};

/**
 * The default address filter (which drops `javascript:` and other unsafe
 * schemes), letting through image data embedded in the answer as well.
 */
export const urlTransform: UrlTransform = (url, key, node) =>
  key === 'src' && node.tagName === 'img' && /^(data:image\/|blob:)/i.test(url)
    ? url
    : defaultUrlTransform(url);
