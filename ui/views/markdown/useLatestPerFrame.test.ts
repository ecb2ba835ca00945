import { act, renderHook } from '@testing-library/react';

import { useLatestPerFrame } from './useLatestPerFrame';

describe('useLatestPerFrame', () => {
  it('passes on the latest value once per frame, even while values keep coming', () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) =>
      frames.push(callback),
    );
    vi.stubGlobal('cancelAnimationFrame', () => {});
    try {
      const { result, rerender } = renderHook(({ value }) => useLatestPerFrame(value), {
        initialProps: { value: 'a' },
      });
      expect(result.current).toBe('a');

      // Tokens faster than frames: none of them pushes the frame back.
      for (const value of ['ab', 'abc', 'abcd']) rerender({ value });
      expect(result.current).toBe('a');
      expect(frames).toHaveLength(1);

      act(() => frames.shift()!(16));
      expect(result.current).toBe('abcd');
      expect(frames).toHaveLength(0);

      rerender({ value: '' });
      act(() => frames.shift()!(32));
      expect(result.current).toBe('');
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
