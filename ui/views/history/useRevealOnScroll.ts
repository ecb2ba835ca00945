import { useCallback, useState, type CSSProperties } from 'react';

/**
 * Rows rendered when the list opens or its search changes: the open window's
 * list shows four and a half rows of ~100 px, so six fill it with one to
 * spare. Every row more is DOM, style and layout work on each opening and on
 * each keystroke that changes the matches, for a row nobody sees yet.
 */
export const FIRST_ROWS = 6;
/** Rows added each time the list is scrolled near the end of those rendered. */
export const ROWS_PER_PAGE = 12;
/**
 * How far before the end of the rendered rows the next page is rendered:
 * more than a row, so it is there before it scrolls into view, and less than
 * the first page's overhang below the view, so opening does not reveal a
 * second page at once.
 */
const AHEAD_PX = 120;

/**
 * Where the sentinel sits: AHEAD_PX above the end of the rendered rows, in
 * a list that is positioned (`listStyle`). Observed against the page, it is
 * seen once the scrolling area, which clips it, has scrolled that close to
 * the end; so no reference to the scrolling element is needed.
 */
const sentinelStyle: CSSProperties = {
  position: 'absolute',
  bottom: AHEAD_PX,
  left: 0,
  width: 1,
  height: 1,
  pointerEvents: 'none',
};
const listStyle: CSSProperties = { position: 'relative' };

/**
 * How many rows of a long list to render. A full store is far more rows than
 * the panel shows; rendering them all would make opening and every
 * keystroke cost DOM work for rows nobody sees. Starts with the rows that
 * fill the view, grows a page at a time as a sentinel near the last rendered
 * row comes into view, and goes back to the first rows on `reset`. Without IntersectionObserver every
 * row is rendered.
 *
 * The sentinel is observed from its callback ref: elements kept in state
 * would render the whole panel a second time each time it opens, only to
 * learn where they are.
 */
export function useRevealOnScroll(total: number) {
  const observable = typeof IntersectionObserver !== 'undefined';
  const [count, setCount] = useState(FIRST_ROWS);
  const shown = observable ? Math.min(count, total) : total;
  const more = shown < total;

  // A new ref, so a new observer, per page: one that stays would not report
  // a sentinel that is still in view after the page it revealed.
  const sentinelRef = useCallback(
    (sentinel: HTMLDivElement | null) => {
      if (!sentinel) return;
      const observer = new IntersectionObserver((records) => {
        if (records.some((record) => record.isIntersecting)) {
          setCount((current) => current + ROWS_PER_PAGE);
        }
      });
      observer.observe(sentinel);
      return () => observer.disconnect();
    },
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one observer per page
    [shown],
  );

  const reset = () => setCount(FIRST_ROWS);
  return { shown, more, reset, sentinelRef, sentinelStyle, listStyle };
}
