import { useCallback } from 'react';

import { invoke } from '../../core/host';

export const COLLAPSED_HEIGHT = 54;
export const EXPANDED_HEIGHT = 600;

/** `resizeWindow(expanded)` asks the host for the overlay's open or closed height. */
export function useWindowResize() {
  const resizeWindow = useCallback(async (expanded: boolean) => {
    try {
      await invoke('set_window_height', { height: expanded ? EXPANDED_HEIGHT : COLLAPSED_HEIGHT });
    } catch (error) {
      console.error('Failed to resize window:', error);
    }
  }, []);
  return { resizeWindow };
}
