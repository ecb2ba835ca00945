import type { MicCallbacks, MicHandle } from './detectorRuntime';
import { USER_SPEAKING_THRESHOLD } from './detectorSettings';

// The microphone detector's lifecycle for the listening button: created
// loading, listening once ready, and released however early it is destroyed.

export interface DetectorState {
  listening: boolean;
  userSpeaking: boolean;
  loading: boolean;
  /** Why the detector cannot listen (microphone refused, files unreachable), or null. */
  errored: string | null;
  /** Set with `errored` when the input was refused (permission), rather than broken. */
  refused?: boolean;
}

export interface VoiceDetector {
  getState(): DetectorState;
  subscribe(listener: () => void): () => void;
  start(): Promise<void>;
  pause(): Promise<void>;
  /** Releases the microphone and the audio context; the detector is unusable afterwards. */
  destroy(): Promise<void>;
}

export type OpenMic = (
  assetPath: string,
  callbacks: MicCallbacks,
  constraints?: MediaStreamConstraints,
) => Promise<MicHandle>;

export interface VoiceDetectorOptions {
  assetPath: string;
  onUtterance: (samples: Float32Array) => void;
  /** Another input than the microphone (the meeting's audio). */
  constraints?: MediaStreamConstraints;
  /** Opens the real microphone detector unless given (tests). */
  openMic?: OpenMic;
}

const loadRuntime: OpenMic = async (assetPath, callbacks, constraints) => {
  const runtime = await import('./detectorRuntime');
  return runtime.openMicDetector(assetPath, callbacks, constraints);
};

// DOMExceptions (a refused microphone) are not always Errors.
function errorText(error: unknown): string {
  if (error instanceof Error || error instanceof DOMException) return error.message || error.name;
  return String(error);
}

const isRefusal = (error: unknown) =>
  error instanceof DOMException && error.name === 'NotAllowedError';

/** Starts loading the detector at once; it listens as soon as it is ready. */
export function createVoiceDetector(options: VoiceDetectorOptions): VoiceDetector {
  let state: DetectorState = {
    listening: false,
    userSpeaking: false,
    loading: true,
    errored: null,
  };
  const listeners = new Set<() => void>();
  let destroyed = false;
  // Off from the moment a pause is asked: an utterance that ends while the
  // detector pauses was spoken after the user stopped it.
  let delivering = true;

  const update = (fields: Partial<DetectorState>) => {
    if (destroyed) return;
    state = { ...state, ...fields };
    for (const listener of listeners) listener();
  };

  const opening = (options.openMic ?? loadRuntime)(
    options.assetPath,
    {
      onUtterance: (samples) => {
        if (!destroyed && delivering) options.onUtterance(samples);
      },
      onProbability(probability) {
        const speaking = probability > USER_SPEAKING_THRESHOLD;
        if (speaking !== state.userSpeaking) update({ userSpeaking: speaking });
      },
    },
    options.constraints,
  );
  const ready: Promise<MicHandle | null> = opening.then(
    (handle) => {
      update({ loading: false, listening: true });
      return handle;
    },
    (error: unknown) => {
      console.error('[voice] Detector failed to start:', error);
      update({ loading: false, errored: errorText(error), refused: isRefusal(error) });
      return null;
    },
  );

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    async start() {
      const handle = await ready;
      if (!handle || destroyed) return;
      await handle.start();
      delivering = true;
      update({ listening: true });
    },
    async pause() {
      delivering = false;
      const handle = await ready;
      if (!handle || destroyed) return;
      await handle.pause();
      update({ listening: false, userSpeaking: false });
    },
    async destroy() {
      if (destroyed) return;
      state = { ...state, listening: false, userSpeaking: false };
      destroyed = true;
      listeners.clear();
      // A detector still loading is released as soon as it is ready.
      const handle = await ready;
      await handle?.destroy().catch((error: unknown) => {
        console.error('[voice] Failed to release the detector:', error);
      });
    },
  };
}
