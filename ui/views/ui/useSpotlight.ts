import { useEffect } from 'react';

/**
 * Keeps "--spot-x" and "--spot-y" of every `.spot` element under the pointer
 * at the pointer's position relative to that element, in pixels; the
 * stylesheet draws the highlight from them.
 */
export function useSpotlight() {
  useEffect(() => {
    const follow = (event: PointerEvent) => {
      let element = event.target instanceof Element ? event.target.closest('.spot') : null;
      while (element instanceof HTMLElement) {
        const box = element.getBoundingClientRect();
        element.style.setProperty('--spot-x', `${event.clientX - box.left}px`);
        element.style.setProperty('--spot-y', `${event.clientY - box.top}px`);
        element = element.parentElement?.closest('.spot') ?? null;
      }
    };
    document.addEventListener('pointermove', follow, { passive: true });
    return () => document.removeEventListener('pointermove', follow);
  }, []);
}
