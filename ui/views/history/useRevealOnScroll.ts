import { useEffect, useState } from 'react';

/** Rows rendered at first, and added each time the list is scrolled near its end. */
export const ROWS_PER_PAGE = 12;
/** How far below the visible part of the list the next page is rendered. */
const AHEAD_PX = 400;

/**
 * How many rows of a long list to render. A full store is far more rows than
 * the panel shows; rendering them all would make opening and every
 * keystroke cost DOM work for rows nobody sees. Starts at one page, grows a
 * page at a time as a sentinel after the last rendered row comes within
 * reach of the scrolling viewport, and goes back to one page on `reset`.
 * Without IntersectionObserver every row is rendered.
 */
export function useRevealOnScroll(total: number) {
  const observable = typeof IntersectionObserver !== 'undefined';
  const [count, setCount] = useState(ROWS_PER_PAGE);
  // Elements kept as state (set by callback refs) so the observer follows them.
  const [viewport, setViewport] = useState<HTMLDivElement | null>(null);
  const [sentinel, setSentinel] = useState<HTMLDivElement | null>(null);
  const shown = observable ? Math.min(count, total) : total;
  const more = shown < total;

  useEffect(() => {
    if (!more || !sentinel) return;
    const observer = new IntersectionObserver(
      (records) => {
        if (records.some((record) => record.isIntersecting)) {
          setCount((current) => current + ROWS_PER_PAGE);
        }
      },
      { root: viewport, rootMargin: `0px 0px ${AHEAD_PX}px 0px` },
    );
    observer.observe(sentinel);
    return () => observer.disconnect();
    // A new observer per page: one that stays would not report a sentinel
    // that is still in reach after the page it revealed.
  }, [more, shown, viewport, sentinel]);

  const reset = () => setCount(ROWS_PER_PAGE);
  return { shown, more, reset, setViewport, setSentinel };
}
