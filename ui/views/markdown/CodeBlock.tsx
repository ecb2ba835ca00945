import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';

import { CopyButton } from '../ui/CopyButton';
import { cachedHighlight, highlightCode } from './codeHighlight';

/**
 * True inside the block still being streamed while its code fence is open:
 * its code is shown plain until the fence closes, rather than highlighted
 * again for every token.
 */
export const StreamingBlock = createContext(false);

function useHighlighted(code: string, language: string | null, streaming: boolean) {
  const [shown, setShown] = useState<{ code: string; nodes: ReactNode } | null>(null);
  const ready = language === null || streaming ? undefined : cachedHighlight(code, language);
  useEffect(() => {
    if (language === null || streaming || ready !== undefined) return;
    let current = true;
    highlightCode(code, language).then(
      (nodes) => current && setShown({ code, nodes }),
      (error: unknown) => console.warn('[ui] Code highlighting unavailable:', error),
    );
    return () => {
      current = false;
    };
  }, [code, language, streaming, ready]);
  if (ready !== undefined) return ready;
  return shown?.code === code ? shown.nodes : null;
}

/** A fenced or indented code block: highlighted when its language is known, with a copy button. */
export function CodeBlock({ code, language }: { code: string; language: string | null }) {
  const streaming = useContext(StreamingBlock);
  const highlighted = useHighlighted(code, language, streaming);
  const className = ['md-code', highlighted ? 'hljs' : null, language && `language-${language}`]
    .filter(Boolean)
    .join(' ');
  return (
    <div className="md-code-frame">
      <pre className="md-code-block">
        <code className={className}>{highlighted ?? code}</code>
      </pre>
      <CopyButton
        text={code.replace(/\n$/, '')}
        label="Copy code"
        copiedLabel="Copied"
        iconSize={14}
        className="md-code-copy"
      />
    </div>
  );
}
