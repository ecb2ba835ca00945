import { memo, useMemo, useState } from 'react';
import ReactMarkdown from 'react-markdown';
import remarkGfm from 'remark-gfm';

import { MarkdownBlockSplitter } from './blocks';
import { StreamingBlock } from './CodeBlock';
import { endsInOpenFence } from './fences';
import { markdownComponents, urlTransform } from './markdownComponents';

const remarkPlugins = [remarkGfm];

/** One top-level block; re-rendered only when its own text changes. */
const MarkdownBlockView = memo(function MarkdownBlockView({
  text,
  streaming,
}: {
  text: string;
  streaming: boolean;
}) {
  return (
    <StreamingBlock value={streaming}>
      <ReactMarkdown
        remarkPlugins={remarkPlugins}
        components={markdownComponents}
        urlTransform={urlTransform}
      >
        {text}
      </ReactMarkdown>
    </StreamingBlock>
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
  const last = blocks.at(-1);
  const openFence = last !== undefined && endsInOpenFence(last.text);
  return (
    <div className={className ? `markdown ${className}` : 'markdown'}>
      {blocks.map((block, index) => (
        // Blocks only grow or split at the end, so a position keeps its block.
        <MarkdownBlockView
          key={index}
          text={block.text}
          streaming={openFence && index === blocks.length - 1}
        />
      ))}
    </div>
  );
}
