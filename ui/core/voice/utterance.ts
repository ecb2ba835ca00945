import type { AppSettings } from '../settings/types';
import { transcriptionKey } from './voiceKey';

// What happens to each utterance the detector delivers: transcribe it with
// the right key and ask it as a question, or show why that failed.

export interface UtteranceDeps {
  getSettings: () => Partial<AppSettings> | null;
  transcribe: (samples: Float32Array, key: string) => Promise<string>;
  /** The chat engine's submit: the text becomes the question. */
  submit: (text: string) => unknown;
  /** Reports a failure in the answer panel. */
  showError: (message: string) => void;
  setTranscribing: (transcribing: boolean) => void;
  /** Hears each question as spoken, with when its utterance began (the meeting's "Me" lines). */
  onSpoken?: (text: string, startedAt: number) => void;
}

const SAMPLES_PER_MS = 16;

function failureMessage(error: unknown): string {
  if (error instanceof Error) return error.message || 'Transcription failed';
  return typeof error === 'string' && error ? error : 'Transcription failed';
}

/** Transcribes one utterance and submits its text; never rejects. */
export async function handleUtterance(samples: Float32Array, deps: UtteranceDeps): Promise<void> {
  const startedAt = Math.round(Date.now() - samples.length / SAMPLES_PER_MS);
  deps.setTranscribing(true);
  try {
    const choice = transcriptionKey(deps.getSettings());
    if ('warning' in choice) {
      console.warn(choice.warning);
      return;
    }
    const text = await deps.transcribe(samples, choice.key);
    if (text.trim()) {
      // Submitted first: the question does not go again as part of the transcript.
      void deps.submit(text);
      deps.onSpoken?.(text, startedAt);
    } else {
      console.log('🔍 No transcription returned');
    }
  } catch (error) {
    console.error('🔍 ERROR in transcription:', error);
    deps.showError(failureMessage(error));
  } finally {
    deps.setTranscribing(false);
  }
}
