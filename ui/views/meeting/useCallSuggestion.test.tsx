import { act, renderHook } from '@testing-library/react';

import { useCallSuggestion } from './useCallSuggestion';

// The suggestion is only seen: the host is not asked about calls while the
// overlay is hidden, and is asked at once when it shows again.
describe('asking which applications are in a call', () => {
  let state: DocumentVisibilityState = 'visible';
  const setVisibility = (next: DocumentVisibilityState) => {
    state = next;
    act(() => void document.dispatchEvent(new Event('visibilitychange')));
  };
  beforeEach(() => {
    state = 'visible';
    vi.useFakeTimers();
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => state);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('asks every 2 s while shown, never while hidden, and at once when shown again', async () => {
    let calls = [{ application: 'Zoom' }];
    const listCalls = vi.fn(async () => calls);
    const { result, unmount } = renderHook(() => useCallSuggestion(false, () => {}, listCalls));
    await act(async () => {});
    expect(listCalls).toHaveBeenCalledTimes(1);
    expect(result.current.application).toBe('Zoom');
    await act(async () => void vi.advanceTimersByTime(4000));
    expect(listCalls).toHaveBeenCalledTimes(3);

    setVisibility('hidden');
    calls = [];
    await act(async () => void vi.advanceTimersByTime(60_000));
    expect(listCalls).toHaveBeenCalledTimes(3);

    setVisibility('visible');
    await act(async () => {});
    expect(listCalls).toHaveBeenCalledTimes(4);
    expect(result.current.application).toBeNull();

    unmount();
    await act(async () => void vi.advanceTimersByTime(10_000));
    expect(listCalls).toHaveBeenCalledTimes(4);
  });
});
