import type { AppSettings } from '../settings/types';
import { transcriptionKey } from './voiceKey';

// One utterance to text with the right key, and what became of it. The order
// in which results are asked, and cancelling them, is the queue's.

export interface TranscribeDeps {
  getSettings: () => Partial<AppSettings> | null;
  transcribe: (samples: Float32Array, key: string, signal: AbortSignal) => Promise<string>;
}

/** A transcript to ask, a failure to show, or nothing (no key, nothing said, aborted). */
export type UtteranceResult = { text: string } | { failure: string } | null;

function failureMessage(error: unknown): string {
  if (error instanceof Error) return error.message || 'Transcription failed';
  return typeof error === 'string' && error ? error : 'Transcription failed';
}

/** Transcribes one utterance; never rejects. */
export async function transcribeUtterance(
  samples: Float32Array,
  deps: TranscribeDeps,
  signal: AbortSignal,
): Promise<UtteranceResult> {
  try {
    const choice = transcriptionKey(deps.getSettings());
    if ('warning' in choice) {
      console.warn(choice.warning);
      return null;
    }
    const text = await deps.transcribe(samples, choice.key, signal);
    if (text.trim()) return { text };
    console.log('🔍 No transcription returned');
    return null;
  } catch (error) {
    // Whoever aborted it has already accounted for it.
    if (signal.aborted) return null;
    console.error('🔍 ERROR in transcription:', error);
    return { failure: failureMessage(error) };
  }
}
