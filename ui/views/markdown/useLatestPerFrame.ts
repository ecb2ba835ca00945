import { useEffect, useRef, useState } from 'react';

/**
 * `value`, passed on at most once per animation frame: tokens can arrive
 * faster than the screen refreshes, and rendering each of them would only
 * cost time. The latest value is always the one shown after the frame.
 */
export function useLatestPerFrame<T>(value: T): T {
  const [shown, setShown] = useState(value);
  const latest = useRef(value);
  const frame = useRef<number | null>(null);

  useEffect(() => {
    latest.current = value;
    if (frame.current !== null) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      setShown(latest.current);
    });
  }, [value]);

  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );

  return shown;
}
