import { transcribeUtterance, type TranscribeDeps, type UtteranceResult } from './utterance';

// Utterances are transcribed side by side but asked in the order spoken: a
// short question after a long one often comes back first, and asking it
// first would have the long one abort its answer.

export interface UtteranceQueueDeps extends TranscribeDeps {
  /** The chat engine's submit: the text becomes the question. */
  submit: (text: string) => unknown;
  /** Reports a failure in the answer panel. */
  showError: (message: string) => void;
  /** On while any utterance waits to be asked. */
  setTranscribing: (transcribing: boolean) => void;
  /** Hears each question as spoken, with when its utterance began (the meeting's "Me" lines). */
  onSpoken?: (text: string, startedAt: number) => void;
  /**
   * Whether the text is the meeting's other side heard through the
   * microphone (it is then neither asked nor heard); resolved in turn.
   */
  isEcho?: (text: string, startedAt: number) => Promise<boolean>;
  now?: () => number;
  /** A transcription still running after this long fails, so that later ones are not held. */
  timeoutMs?: number;
}

export interface UtteranceQueue {
  /** Starts transcribing at once; the text is asked after every utterance added before it. */
  add(samples: Float32Array): void;
  /** Aborts every transcription not yet asked; none of them is asked or shown. */
  cancel(): void;
}

export const TRANSCRIPTION_TIMEOUT_MS = 60_000;
export const TRANSCRIPTION_TIMED_OUT = 'Transcription timed out';

const SAMPLES_PER_MS = 16;

/** The transcription's result, or a failure after `timeoutMs` (its request is then aborted). */
function within(
  transcribe: (signal: AbortSignal) => Promise<UtteranceResult>,
  controller: AbortController,
  timeoutMs: number,
): Promise<UtteranceResult> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      console.error('🔍 ERROR in transcription:', TRANSCRIPTION_TIMED_OUT);
      resolve({ failure: TRANSCRIPTION_TIMED_OUT });
      controller.abort();
    }, timeoutMs);
    controller.signal.addEventListener('abort', () => clearTimeout(timer));
    void transcribe(controller.signal).then((result) => {
      clearTimeout(timer);
      resolve(result);
    });
  });
}

export function createUtteranceQueue(deps: UtteranceQueueDeps): UtteranceQueue {
  const now = deps.now ?? Date.now;
  const timeoutMs = deps.timeoutMs ?? TRANSCRIPTION_TIMEOUT_MS;
  // In spoken order; an utterance leaves when it is asked or cancelled.
  const waiting = new Set<AbortController>();
  // Settles when the newest utterance has had its turn.
  let lastTurn: Promise<void> = Promise.resolve();

  function ask(result: UtteranceResult, startedAt: number) {
    if (result && 'text' in result) {
      // Submitted first: the question does not go again as part of the transcript.
      void deps.submit(result.text);
      deps.onSpoken?.(result.text, startedAt);
    } else if (result) {
      deps.showError(result.failure);
    }
  }

  const echoes = async (text: string, startedAt: number) => {
    if (!deps.isEcho) return false;
    try {
      return await deps.isEcho(text, startedAt);
    } catch (error) {
      console.error('[voice] Cannot tell an echo of the meeting:', error);
      return false;
    }
  };

  return {
    add(samples) {
      const startedAt = Math.round(now() - samples.length / SAMPLES_PER_MS);
      const controller = new AbortController();
      waiting.add(controller);
      if (waiting.size === 1) deps.setTranscribing(true);
      const result = within(
        (signal) => transcribeUtterance(samples, deps, signal),
        controller,
        timeoutMs,
      );
      lastTurn = lastTurn
        .then(() => result)
        .then(async (settled) => {
          if (!waiting.has(controller)) return;
          try {
            if (settled && 'text' in settled && (await echoes(settled.text, startedAt))) {
              console.log(
                '[voice] Not asked, the meeting heard through the microphone:',
                settled.text,
              );
              return;
            }
            // Cancelled while the echo was looked for.
            if (!waiting.has(controller)) return;
            ask(settled, startedAt);
          } catch (error) {
            // Caught so that the turns after this one still come.
            console.error('[voice] Failed to ask the transcript:', error);
          } finally {
            waiting.delete(controller);
            if (waiting.size === 0) deps.setTranscribing(false);
          }
        });
    },
    cancel() {
      if (waiting.size === 0) return;
      for (const controller of waiting) controller.abort();
      waiting.clear();
      // Utterances added from now on do not wait for the cancelled ones.
      lastTurn = Promise.resolve();
      deps.setTranscribing(false);
    },
  };
}
