import { useCallback } from 'react';

import { setWindowHeight } from '../../core/commands';

export const COLLAPSED_HEIGHT = 54;
export const EXPANDED_HEIGHT = 600;

/** `resizeWindow(expanded)` asks the host for the overlay's open or closed height. */
export function useWindowResize() {
  const resizeWindow = useCallback(async (expanded: boolean) => {
    try {
      await setWindowHeight(expanded ? EXPANDED_HEIGHT : COLLAPSED_HEIGHT);
    } catch (error) {
      console.error('Failed to resize window:', error);
    }
  }, []);
  return { resizeWindow };
}
