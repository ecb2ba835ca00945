import { act, render, renderHook, waitFor } from '@testing-library/react';

import { installFakeHost, removeFakeHost, type InvokeFn as Invoke } from '../../core/hostTesting';
import { useVersion } from './useVersion';
import { useWindowFocus } from './useWindowFocus';
import { useWindowResize } from './useWindowResize';

afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
});

describe('useWindowResize', () => {
  it('asks for 600 when expanded and 54 otherwise, and logs a refusal', async () => {
    const invoke = vi.fn<Invoke>(async () => null);
    installFakeHost(invoke);
    const { result } = renderHook(() => useWindowResize());
    await result.current.resizeWindow(true);
    await result.current.resizeWindow(false);
    expect(invoke.mock.calls).toEqual([
      ['set_window_height', { height: 600 }],
      ['set_window_height', { height: 54 }],
    ]);

    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    invoke.mockRejectedValueOnce('Failed to resize window: gone');
    await result.current.resizeWindow(true);
    expect(error).toHaveBeenCalledWith('Failed to resize window:', 'Failed to resize window: gone');
  });
});

describe('useWindowFocus', () => {
  it('calls the matching callback and unsubscribes with the component', async () => {
    const host = installFakeHost(async () => null);
    const lost = vi.fn();
    const gained = vi.fn();
    function Probe() {
      useWindowFocus({ onFocusLost: lost, onFocusGained: gained });
      return null;
    }
    const view = render(<Probe />);
    await waitFor(() => expect(host.focusListenerCount()).toBe(1));
    act(() => host.setFocus(false));
    act(() => host.setFocus(true));
    expect(lost).toHaveBeenCalledTimes(1);
    expect(gained).toHaveBeenCalledTimes(1);
    view.unmount();
    expect(host.focusListenerCount()).toBe(0);
  });
});

describe('useVersion', () => {
  it('loads the version once', async () => {
    const invoke = vi.fn<Invoke>(async () => '0.1.1');
    installFakeHost(invoke);
    const { result } = renderHook(() => useVersion());
    expect(result.current).toEqual({ version: '', isLoading: true, error: null });
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current).toEqual({ version: '0.1.1', isLoading: false, error: null });
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it('reports a failure as "Unknown" with an error', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    installFakeHost(async () => {
      throw 'no host';
    });
    const { result } = renderHook(() => useVersion());
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current).toEqual({
      version: 'Unknown',
      isLoading: false,
      error: 'Failed to load version',
    });
  });
});
