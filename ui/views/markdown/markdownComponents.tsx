import type { ComponentPropsWithoutRef, MouseEvent } from 'react';
import type { Components } from 'react-markdown';

import { openUrl } from '../../core/commands';

// How answer Markdown maps to elements. Code wraps its lines instead of
// scrolling sideways (the overlay is narrow); links open in the user's
// browser rather than replacing the overlay's page.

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

function Pre({ node: _node, ...props }: ComponentPropsWithoutRef<'pre'> & { node?: unknown }) {
  return <pre className="md-code-block" {...props} />;
}

function Code({
  node: _node,
  className,
  ...props
}: ComponentPropsWithoutRef<'code'> & { node?: unknown }) {
  return <code className={className ? `md-code ${className}` : 'md-code'} {...props} />;
}

export const markdownComponents: Components = { a: Link, table: Table, pre: Pre, code: Code };
