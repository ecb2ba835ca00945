import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { everyWhileVisible, type PageVisibility } from './whileVisible';

// A page whose visibility the test sets, announcing it as a document does.
class FakePage extends EventTarget implements PageVisibility {
  visibilityState: DocumentVisibilityState;
  constructor(state: DocumentVisibilityState) {
    super();
    this.visibilityState = state;
  }
  set(state: DocumentVisibilityState) {
    this.visibilityState = state;
    this.dispatchEvent(new Event('visibilitychange'));
  }
}

describe('work done only while the page is visible', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('ticks at once and on its interval while visible, not at all while hidden', () => {
    const page = new FakePage('visible');
    const tick = vi.fn();
    const stop = everyWhileVisible(tick, 1000, page);
    expect(tick).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(2000);
    expect(tick).toHaveBeenCalledTimes(3);

    page.set('hidden');
    vi.advanceTimersByTime(60_000);
    expect(tick).toHaveBeenCalledTimes(3);
    expect(vi.getTimerCount()).toBe(0);

    // Shown again: one refresh at once, then the interval from there.
    page.set('visible');
    expect(tick).toHaveBeenCalledTimes(4);
    vi.advanceTimersByTime(999);
    expect(tick).toHaveBeenCalledTimes(4);
    vi.advanceTimersByTime(1);
    expect(tick).toHaveBeenCalledTimes(5);
    stop();
  });

  it('waits for a page that starts hidden, and a repeated "visible" starts no second timer', () => {
    const page = new FakePage('hidden');
    const tick = vi.fn();
    const stop = everyWhileVisible(tick, 1000, page);
    vi.advanceTimersByTime(5000);
    expect(tick).not.toHaveBeenCalled();

    page.set('visible');
    page.set('visible');
    expect(tick).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1000);
    expect(tick).toHaveBeenCalledTimes(2);
    stop();
  });

  it('stops for good: no tick after it, whether the page shows or not', () => {
    const page = new FakePage('visible');
    const tick = vi.fn();
    everyWhileVisible(tick, 1000, page)();
    page.set('hidden');
    page.set('visible');
    vi.advanceTimersByTime(5000);
    expect(tick).toHaveBeenCalledTimes(1);
    expect(vi.getTimerCount()).toBe(0);
  });
});
