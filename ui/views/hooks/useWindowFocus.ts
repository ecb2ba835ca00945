import { useEffect, useRef } from 'react';

import { onFocusChanged } from '../../core/host';

interface FocusCallbacks {
  onFocusLost?: () => void;
  onFocusGained?: () => void;
}

/** Calls back when the current window loses or gains the focus, while mounted. */
export function useWindowFocus({ onFocusLost, onFocusGained }: FocusCallbacks = {}) {
  // The latest callbacks, without re-subscribing on every render.
  const callbacks = useRef({ onFocusLost, onFocusGained });
  useEffect(() => {
    callbacks.current = { onFocusLost, onFocusGained };
  });

  useEffect(() => {
    let stop: (() => void) | undefined;
    let ended = false;
    onFocusChanged((focused) => {
      if (focused) callbacks.current.onFocusGained?.();
      else callbacks.current.onFocusLost?.();
    })
      .then((unlisten) => {
        if (ended) unlisten();
        else stop = unlisten;
      })
      .catch((error: unknown) => console.error('Failed to setup focus listener:', error));
    return () => {
      ended = true;
      stop?.();
    };
  }, []);
}
