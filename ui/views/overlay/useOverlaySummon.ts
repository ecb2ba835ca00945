import { useEffect, useRef, type RefObject } from 'react';

import {
  hideWindow,
  OVERLAY_SUMMONED_EVENT,
  takeAskedText,
  type OverlaySummoned,
} from '../../core/commands';
import { listen } from '../../core/host';

/**
 * Answers the global shortcut, `quenvar toggle`/`quenvar ask` and a second
 * start of the app: the question box gets the focus; pressed again while the
 * box has it, the overlay goes away. A question handed over by `quenvar ask`
 * replaces the box's text (`onAsked`), with the caret at its end, ready to be
 * edited or sent; one handed over before the page listened is taken on mount.
 */
export function useOverlaySummon(
  box: RefObject<HTMLTextAreaElement | null>,
  onAsked: (text: string) => void,
) {
  // The latest callback, without listening anew on each render.
  const asked = useRef(onAsked);
  useEffect(() => {
    asked.current = onAsked;
  }, [onAsked]);

  useEffect(() => {
    let stop: (() => void) | undefined;
    let ended = false;

    const takeAsked = () =>
      takeAskedText()
        .then((text) => {
          if (ended || typeof text !== 'string') return;
          asked.current(text);
          const input = box.current;
          if (!input) return;
          input.focus({ preventScroll: true });
          // After React has put the text in: the caret goes behind it.
          requestAnimationFrame(() => input.setSelectionRange(text.length, text.length));
        })
        .catch((error: unknown) => console.error('Failed to take the asked question:', error));

    listen<OverlaySummoned>(OVERLAY_SUMMONED_EVENT, ({ payload }) => {
      const input = box.current;
      if (payload?.asked) {
        void takeAsked();
        return;
      }
      if (payload?.toggle && input && document.activeElement === input) {
        hideWindow().catch((error: unknown) => console.error('Failed to hide the overlay:', error));
        return;
      }
      input?.focus({ preventScroll: true });
    })
      .then((unlisten) => {
        if (ended) {
          unlisten();
          return;
        }
        stop = unlisten;
        // A question asked while the page was loading waits in the host.
        void takeAsked();
      })
      .catch((error: unknown) => console.error('Failed to listen for the shortcut:', error));
    return () => {
      ended = true;
      stop?.();
    };
  }, [box]);
}
