import { lazy, Suspense } from 'react';

// The Markdown renderer (parser, GFM extensions, syntax tree tools) is a
// quarter of the overlay's code and no answer shows at start: it loads when
// the user starts asking, or at the first answer.
let loading: Promise<typeof import('./Markdown')> | undefined;
const load = () => (loading ??= import('./Markdown'));

const Rendered = lazy(() => load().then((module) => ({ default: module.Markdown })));

/** Starts loading the renderer, so that the first answer finds it ready. */
export function preloadMarkdown() {
  void load();
}

/**
 * Markdown once the renderer has loaded; until then (a few milliseconds after
 * a first answer that came before any question) the text as it stands.
 */
export function Markdown({ text, className }: { text: string; className?: string }) {
  const classes = className ? `markdown ${className}` : 'markdown';
  return (
    <Suspense
      fallback={
        <div className={classes}>
          <p className="markdown-loading">{text}</p>
        </div>
      }
    >
      <Rendered text={text} className={className} />
    </Suspense>
  );
}
