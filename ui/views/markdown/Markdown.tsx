import { memo, useMemo, useState } from 'react';
import ReactMarkdown from 'react-markdown';
import remarkGfm from 'remark-gfm';

import { MarkdownBlockSplitter } from './blocks';
import { markdownComponents } from './markdownComponents';

const remarkPlugins = [remarkGfm];

/** One top-level block; re-rendered only when its own text changes. */
const MarkdownBlockView = memo(function MarkdownBlockView({ text }: { text: string }) {
  return (
    <ReactMarkdown remarkPlugins={remarkPlugins} components={markdownComponents}>
      {text}
    </ReactMarkdown>
  );
});

/**
 * GitHub-flavoured Markdown that may be growing while it is shown: finished
 * blocks keep their rendering and only the blocks at the end are parsed and
 * rendered again as text arrives.
 */
export function Markdown({ text, className }: { text: string; className?: string }) {
  const [splitter] = useState(() => new MarkdownBlockSplitter());
  const blocks = useMemo(() => splitter.split(text), [splitter, text]);
  return (
    <div className={className ? `markdown ${className}` : 'markdown'}>
      {blocks.map((block, index) => (
        // Blocks only grow or split at the end, so a position keeps its block.
        <MarkdownBlockView key={index} text={block.text} />
      ))}
    </div>
  );
}
