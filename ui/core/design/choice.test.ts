// @vitest-environment jsdom
import { chooseDesignStyle, createDesignPoster, swatchIsChosen, watchRelayStatus } from './choice';
import { DESIGN_CHANNEL } from './design';

const record = (accent: 'bw' | 'rainbow') => ({
  theme: 'system' as const,
  accent,
  gradient: accent,
});

afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

describe('design choices', () => {
  it('a style choice reaches the root element, storage and the channel', async () => {
    const heard = new Promise<unknown>((resolve) => {
      const listener = new BroadcastChannel(DESIGN_CHANNEL);
      listener.onmessage = (event) => {
        listener.close();
        resolve(event.data);
      };
    });
    chooseDesignStyle('gradient', 'rainbow');
    expect(document.documentElement.getAttribute('data-gradient')).toBe('rainbow');
    expect(localStorage.getItem('design_gradient')).toBe('rainbow');
    await expect(heard).resolves.toEqual({ type: 'gradient', value: 'rainbow' });
  });

  it.each([
    ['bw', 'bw', 'bw', true],
    ['rainbow', 'rainbow', 'rainbow', true],
    ['bw', 'rainbow', 'bw', false],
    ['rainbow', 'rainbow', 'bw', false],
  ] as const)('swatch %s with accent %s and gradient %s is ringed: %s', (swatch, a, g, ringed) => {
    expect(swatchIsChosen(swatch, a, g)).toBe(ringed);
  });

  it('posts only the last record once the choices have settled for the delay', async () => {
    vi.useFakeTimers();
    const post = vi.fn(async () => {});
    const poster = createDesignPoster(100, post);
    poster.schedule(record('rainbow'));
    await vi.advanceTimersByTimeAsync(90);
    poster.schedule(record('bw'));
    await vi.advanceTimersByTimeAsync(90);
    expect(post).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(10);
    expect(post.mock.calls).toEqual([[record('bw')]]);
    poster.dispose();
    expect(post).toHaveBeenCalledTimes(1);
  });

  it('sends a waiting record when disposed, and a failed post is no error', async () => {
    const post = vi.fn(async () => Promise.reject(new Error('down')));
    const poster = createDesignPoster(100, post);
    poster.schedule(record('rainbow'));
    poster.dispose();
    expect(post.mock.calls).toEqual([[record('rainbow')]]);
  });

  it('reports the relay status at once and on each interval, and nothing after stop', async () => {
    vi.useFakeTimers();
    const answers = [true, false];
    let late: (connected: boolean) => void = () => {};
    const ping = vi.fn(() =>
      answers.length
        ? Promise.resolve(answers.shift()!)
        : new Promise<boolean>((resolve) => (late = resolve)),
    );
    const seen: boolean[] = [];
    const stop = watchRelayStatus((connected) => seen.push(connected), 5000, ping);
    await vi.advanceTimersByTimeAsync(0);
    expect(seen).toEqual([true]);
    await vi.advanceTimersByTimeAsync(10000);
    expect(ping).toHaveBeenCalledTimes(3);
    stop();
    late(true);
    await vi.advanceTimersByTimeAsync(10000);
    expect(seen).toEqual([true, false]);
    expect(ping).toHaveBeenCalledTimes(3);
  });
});
