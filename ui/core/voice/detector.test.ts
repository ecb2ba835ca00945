import { createVoiceDetector, type OpenMic } from './detector';
import type { MicCallbacks, MicHandle } from './detectorRuntime';

function fakeMic() {
  let resolveOpen!: (handle: MicHandle) => void;
  let rejectOpen!: (error: unknown) => void;
  let callbacks!: MicCallbacks;
  const handle = {
    start: vi.fn(async () => {}),
    pause: vi.fn(async () => {}),
    destroy: vi.fn(async () => {}),
  };
  const openMic: OpenMic = (_path, given) => {
    callbacks = given;
    return new Promise((resolve, reject) => {
      resolveOpen = resolve;
      rejectOpen = reject;
    });
  };
  return {
    openMic,
    handle,
    ready: () => resolveOpen(handle),
    fail: (error: unknown) => rejectOpen(error),
    callbacks: () => callbacks,
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('createVoiceDetector', () => {
  it('loads, then listens, and shows speaking only above the threshold', async () => {
    const mic = fakeMic();
    const onUtterance = vi.fn();
    const detector = createVoiceDetector({ assetPath: '/vad/', onUtterance, openMic: mic.openMic });
    expect(detector.getState()).toMatchObject({ loading: true, listening: false, errored: null });
    mic.ready();
    await settle();
    expect(detector.getState()).toMatchObject({ loading: false, listening: true });

    const seen: boolean[] = [];
    detector.subscribe(() => seen.push(detector.getState().userSpeaking));
    for (const p of [0.6, 0.61, 0.9, 0.2]) mic.callbacks().onProbability(p);
    expect(seen).toEqual([true, false]);

    const samples = new Float32Array(4);
    mic.callbacks().onUtterance(samples);
    expect(onUtterance).toHaveBeenCalledWith(samples);
  });

  it('pauses and starts again', async () => {
    const mic = fakeMic();
    const detector = createVoiceDetector({
      assetPath: '/',
      onUtterance: vi.fn(),
      openMic: mic.openMic,
    });
    mic.ready();
    await detector.pause();
    expect(mic.handle.pause).toHaveBeenCalled();
    expect(detector.getState().listening).toBe(false);
    await detector.start();
    expect(mic.handle.start).toHaveBeenCalled();
    expect(detector.getState().listening).toBe(true);
  });

  it.each([
    ['a refused microphone', new DOMException('Permission denied', 'NotAllowedError'), true],
    ['unreachable model files', new TypeError('Failed to fetch'), false],
  ])('reports %s as errored and never listens', async (_, failure, refused) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const mic = fakeMic();
    const detector = createVoiceDetector({
      assetPath: '/',
      onUtterance: vi.fn(),
      openMic: mic.openMic,
    });
    mic.fail(failure);
    await settle();
    expect(detector.getState()).toEqual({
      listening: false,
      userSpeaking: false,
      loading: false,
      errored: failure.message,
      refused,
    });
    await detector.start();
    expect(detector.getState().listening).toBe(false);
    await detector.destroy();
  });

  it('delivers nothing from the moment it is asked to pause', async () => {
    const mic = fakeMic();
    const onUtterance = vi.fn();
    const detector = createVoiceDetector({ assetPath: '/', onUtterance, openMic: mic.openMic });
    mic.ready();
    await settle();
    let paused!: () => void;
    mic.handle.pause.mockImplementation(() => new Promise<void>((resolve) => (paused = resolve)));
    const pausing = detector.pause();
    await settle();
    mic.callbacks().onUtterance(new Float32Array(1));
    paused();
    await pausing;
    expect(onUtterance).not.toHaveBeenCalled();
    await detector.start();
    mic.callbacks().onUtterance(new Float32Array(1));
    expect(onUtterance).toHaveBeenCalledTimes(1);
  });

  it('releases a detector destroyed while it was still loading, once it is ready', async () => {
    const mic = fakeMic();
    const onUtterance = vi.fn();
    const detector = createVoiceDetector({ assetPath: '/', onUtterance, openMic: mic.openMic });
    const destroyed = detector.destroy();
    expect(mic.handle.destroy).not.toHaveBeenCalled();
    mic.ready();
    await destroyed;
    expect(mic.handle.destroy).toHaveBeenCalledTimes(1);
    expect(detector.getState().listening).toBe(false);
    mic.callbacks().onUtterance(new Float32Array(1));
    expect(onUtterance).not.toHaveBeenCalled();
    await detector.destroy();
    expect(mic.handle.destroy).toHaveBeenCalledTimes(1);
  });
});
