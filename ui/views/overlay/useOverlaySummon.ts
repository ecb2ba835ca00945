import { useEffect, type RefObject } from 'react';

import { hideWindow, OVERLAY_SUMMONED_EVENT, type OverlaySummoned } from '../../core/commands';
import { listen } from '../../core/host';

/**
 * Answers the global shortcut (and a second start of the app): the question box
 * gets the focus; pressed again while the box has it, the overlay goes away.
 */
export function useOverlaySummon(box: RefObject<HTMLTextAreaElement | null>) {
  useEffect(() => {
    let stop: (() => void) | undefined;
    let ended = false;
    listen<OverlaySummoned>(OVERLAY_SUMMONED_EVENT, ({ payload }) => {
      const input = box.current;
      if (payload?.toggle && input && document.activeElement === input) {
        hideWindow().catch((error: unknown) => console.error('Failed to hide the overlay:', error));
        return;
      }
      input?.focus({ preventScroll: true });
    })
      .then((unlisten) => {
        if (ended) unlisten();
        else stop = unlisten;
      })
      .catch((error: unknown) => console.error('Failed to listen for the shortcut:', error));
    return () => {
      ended = true;
      stop?.();
    };
  }, [box]);
}
