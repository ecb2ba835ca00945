import type { Element, ElementContent, Root } from 'hast';
import type { ReactNode } from 'react';

// Highlighted code blocks, kept by language and text: a finished block is
// highlighted once however often the answer around it renders again, and a
// conversation reopened shortly after reuses its blocks.

type Highlight = (code: string, language: string) => Root | null;

const CACHE_LIMIT = 200;
const cache = new Map<string, ReactNode>();
let loading: Promise<Highlight> | null = null;
// Blocks are highlighted one per task, each after the ones asked before it,
// so that an answer finishing many blocks at once never holds the main thread
// for all of them together (nor together with the render that finished them).
let queue: Promise<unknown> = Promise.resolve();

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

const keyOf = (code: string, language: string) => `${language}\u0000${code}`;

function toReact(node: ElementContent, key: number): ReactNode {
  if (node.type === 'text') return node.value;
  if (node.type !== 'element') return null;
  return <Token key={key} node={node} />;
}

function Token({ node }: { node: Element }) {
  const names = node.properties.className;
  const className = Array.isArray(names) ? names.join(' ') : undefined;
  return <span className={className}>{node.children.map(toReact)}</span>;
}

/** The highlighted form already made for this code, if any (null: the language is unknown). */
export function cachedHighlight(code: string, language: string): ReactNode | undefined {
  return cache.get(keyOf(code, language));
}

/** Highlights the code once the highlighter has loaded; null when its language is unknown. */
export function highlightCode(code: string, language: string): Promise<ReactNode> {
  const key = keyOf(code, language);
  if (cache.has(key)) return Promise.resolve(cache.get(key));
  loading ??= import('./highlighter').then((module) => module.highlight);
  const job = queue.then(async () => {
    const highlight = await loading!;
    await nextTask();
    if (cache.has(key)) return cache.get(key);
    const tree = highlight(code, language);
    const rendered = tree
      ? tree.children.map((node, i) => toReact(node as ElementContent, i))
      : null;
    if (cache.size >= CACHE_LIMIT) cache.delete(cache.keys().next().value as string);
    cache.set(key, rendered);
    return rendered;
  });
  // A failed load fails its own blocks; the queue goes on with the next.
  queue = job.catch(() => {});
  return job;
}
