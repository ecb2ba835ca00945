import type { AppSettings } from '../settings/types';
import { transcriptionKey } from '../voice/voiceKey';
import { isSilenceArtefact, MIN_SPEECH_RMS, utteranceEnergy } from './artefacts';
import type { UtteranceOutcome } from './health';
import type { TranscriptLine } from './transcript';

// What happens to each utterance cut from the meeting audio: transcribed with
// the speech-to-text key and added to the transcript as the other side's
// words. The samples are handed on and forgotten; nothing is kept of them.

const SAMPLES_PER_MS = 16;

export interface MeetingUtteranceDeps {
  getSettings: () => Partial<AppSettings> | null;
  transcribe: (samples: Float32Array, key: string) => Promise<string>;
  add: (line: TranscriptLine) => void;
  /** Why the meeting is not being transcribed, or null once a transcription succeeds. */
  reportProblem: (problem: string | null) => void;
  now: () => number;
  /** Hears what became of each utterance that had a key to be transcribed with. */
  record?: (outcome: UtteranceOutcome) => void;
}

export const NO_KEY_PROBLEM =
  'Cannot transcribe the meeting: an OpenAI API key for speech-to-text is needed (enter it in the quick settings).';

function failureMessage(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  return typeof error === 'string' && error ? error : 'Transcription failed';
}

/** Transcribes one utterance of the meeting into a "Them" line; never rejects. */
export async function handleMeetingUtterance(
  samples: Float32Array,
  deps: MeetingUtteranceDeps,
): Promise<void> {
  // The line is dated from when the utterance began, not when its text came back.
  const at = Math.round(deps.now() - samples.length / SAMPLES_PER_MS);
  const choice = transcriptionKey(deps.getSettings());
  if ('warning' in choice) {
    console.warn('[meeting]', choice.warning);
    deps.reportProblem(NO_KEY_PROBLEM);
    return;
  }
  const energy = utteranceEnergy(samples);
  if (energy < MIN_SPEECH_RMS) {
    console.log('[meeting] Dropped a silent utterance');
    deps.record?.('silent');
    return;
  }
  try {
    const text = await deps.transcribe(samples, choice.key);
    deps.reportProblem(null);
    if (isSilenceArtefact(text, energy)) {
      console.log('[meeting] Dropped what the transcription gives for silence:', text);
      deps.record?.('artefact');
      return;
    }
    deps.add({ at, speaker: 'Them', text });
    deps.record?.('transcribed');
  } catch (error) {
    console.error('[meeting] Transcription failed:', error);
    deps.reportProblem(`Transcription of the meeting failed: ${failureMessage(error)}`);
    deps.record?.({ failed: error });
  }
}
