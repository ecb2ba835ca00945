// How listening to the meeting goes: what became of each utterance heard,
// and while transcriptions fail, why, in words a user can act on.

export interface MeetingHealth {
  /** Utterances that became "Them" lines. */
  transcribed: number;
  /** Utterances whose transcription failed. */
  failed: number;
  /** Utterances dropped: silence, and what the service answers for it. */
  dropped: number;
  /** Why the latest transcription failed; null once one succeeds again. */
  failure: TranscriptionFailure | null;
}

export interface TranscriptionFailure {
  /** A word or two for the live pill. */
  label: string;
  /** The reason in a sentence's words. */
  reason: string;
}

export const FRESH_HEALTH: MeetingHealth = Object.freeze({
  transcribed: 0,
  failed: 0,
  dropped: 0,
  failure: null,
});

/**
 * What became of one utterance: its line added; dropped unsent as silence;
 * dropped as what the service answers for silence (the service works); or
 * its transcription failed.
 */
export type UtteranceOutcome = 'transcribed' | 'silent' | 'artefact' | { failed: unknown };

const STATUS = /^Transcription API Error: (\d{3})/;

/** Why a transcription failed, from its error. */
export function failureReason(error: unknown): TranscriptionFailure {
  const message = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  const status = Number(STATUS.exec(message)?.[1] ?? 0);
  if (status === 401 || status === 403)
    return { label: 'Key refused', reason: 'the speech-to-text key was refused' };
  if (status === 429)
    return { label: 'Rate limited', reason: 'the transcription service’s rate limit was reached' };
  if (status >= 500)
    return { label: 'Service error', reason: `the transcription service failed (${status})` };
  if (status > 0)
    return {
      label: 'Refused',
      reason: `the transcription service refused the audio (${status})`,
    };
  // What fetch throws when no reply came at all ("Load failed", "Failed to fetch").
  if (error instanceof TypeError)
    return { label: 'Offline', reason: 'the transcription service cannot be reached' };
  if (/timed out/i.test(message))
    return { label: 'Timed out', reason: 'the transcription service did not answer in time' };
  return { label: 'Failing', reason: 'the transcription failed' };
}

export function nextHealth(health: MeetingHealth, outcome: UtteranceOutcome): MeetingHealth {
  if (outcome === 'transcribed')
    return { ...health, transcribed: health.transcribed + 1, failure: null };
  if (outcome === 'silent') return { ...health, dropped: health.dropped + 1 };
  if (outcome === 'artefact') return { ...health, dropped: health.dropped + 1, failure: null };
  return { ...health, failed: health.failed + 1, failure: failureReason(outcome.failed) };
}

/** The counts as the live pill's tooltip and label read them. */
export function healthSummary(health: MeetingHealth): string {
  return `${health.transcribed} transcribed, ${health.failed} failed, ${health.dropped} dropped`;
}
