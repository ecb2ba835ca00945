import { useEffect } from 'react';

import { useWindowResize } from '../hooks/useWindowResize';

/** How long a closing panel fades out before the window shrinks under it. */
export const PANEL_EXIT_MS = 180;

/**
 * The one owner of the overlay's height: 600 while any panel is open, 54 when
 * none is. Panels report whether they are open and this combines them, so a
 * panel that closes never shrinks the window under another that is still
 * open. Starts collapsed.
 */
export function useOverlayHeight(anyPanelOpen: boolean) {
  const { resizeWindow } = useWindowResize();
  useEffect(() => {
    if (anyPanelOpen) {
      void resizeWindow(true);
      return;
    }
    const shrink = setTimeout(() => void resizeWindow(false), PANEL_EXIT_MS);
    return () => clearTimeout(shrink);
  }, [anyPanelOpen, resizeWindow]);
}
