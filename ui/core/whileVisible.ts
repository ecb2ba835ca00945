// Work that only keeps what the user sees up to date has nothing to do while
// the window is hidden (the overlay spends most of its life that way, and a
// hidden page's timers still wake the web process). Such work runs on a timer
// only while the page is visible, and once at once when it shows again, so
// what appears is current before the first tick.

/** What is read of the page: `document` in the app, a stand-in in tests. */
export interface PageVisibility {
  readonly visibilityState: DocumentVisibilityState;
  addEventListener(type: 'visibilitychange', listener: () => void): void;
  removeEventListener(type: 'visibilitychange', listener: () => void): void;
}

/**
 * Runs `tick` now if the page is visible and then every `intervalMs` while it
 * stays so; hidden, the timer stops, and showing the page runs `tick` at once
 * and starts it again. Returns the function that ends it all.
 */
export function everyWhileVisible(
  tick: () => void,
  intervalMs: number,
  page: PageVisibility = document,
): () => void {
  let timer: ReturnType<typeof setInterval> | undefined;
  const pause = () => {
    clearInterval(timer);
    timer = undefined;
  };
  const resume = () => {
    if (timer !== undefined) return;
    tick();
    timer = setInterval(tick, intervalMs);
  };
  const onChange = () => (page.visibilityState === 'hidden' ? pause() : resume());
  page.addEventListener('visibilitychange', onChange);
  onChange();
  return () => {
    page.removeEventListener('visibilitychange', onChange);
    pause();
  };
}
