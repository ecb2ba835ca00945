import type { DetectorState } from './detector';

// Voice input that cannot listen switches itself off and says why in the
// answer panel; switching it on again is the retry, so each text says so.

export const MICROPHONE_REFUSED =
  'Microphone access was refused. Allow Quenvar to use the microphone in the system privacy ' +
  'settings, then click the microphone to try again.';

const COULD_NOT_START = 'Voice input could not start';

/** What the answer panel says when the detector could not start. */
export function startFailureMessage(state: Pick<DetectorState, 'errored' | 'refused'>): string {
  if (state.refused) return MICROPHONE_REFUSED;
  return `${COULD_NOT_START}: ${state.errored ?? 'unknown error'}. Click the microphone to try again.`;
}

/** Whether `error` is one of these texts, which a later successful start makes stale. */
export function isStartFailureMessage(error: string | null): boolean {
  return error === MICROPHONE_REFUSED || (error?.startsWith(`${COULD_NOT_START}: `) ?? false);
}
