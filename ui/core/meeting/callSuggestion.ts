import { loadSettingsFromStorage, saveSettingsToStorage } from '../settings/store';

// A call noticed on the sound server (an application recording the
// microphone while it plays audio) becomes a suggestion to listen, never a
// recording: nothing is heard until the user says Listen. "Not now" puts the
// suggestion away for that call; "Never for this app" for good, kept in the
// settings.

export interface MeetingCall {
  /** The application's name as the sound server gives it. */
  application: string;
}

export const callSuggestionText = (application: string) =>
  `A call seems to be on in ${application}. Listen to the meeting?`;

/**
 * The application to suggest listening to: the first one in a call that was
 * neither put away for this call (`notNow`) nor for good (`never`); none
 * while listening already.
 */
export function suggestedCall(
  calls: readonly MeetingCall[],
  {
    listening,
    notNow,
    never,
  }: { listening: boolean; notNow: ReadonlySet<string>; never: readonly string[] },
): string | null {
  if (listening) return null;
  const call = calls.find(
    ({ application }) => !notNow.has(application) && !never.includes(application),
  );
  return call?.application ?? null;
}

/** "Not now" lasts as long as that call: the applications still in a call keep it. */
export function stillInCall(
  notNow: ReadonlySet<string>,
  calls: readonly MeetingCall[],
): Set<string> {
  return new Set(calls.map((call) => call.application).filter((name) => notNow.has(name)));
}

/** The applications never to suggest listening to, from the stored settings. */
export function neverSuggested(): string[] {
  const stored = loadSettingsFromStorage().meetingCallsNeverSuggested;
  return Array.isArray(stored) ? stored.filter((name) => typeof name === 'string') : [];
}

/** Adds `application` to the stored list of those never suggested. */
export function neverSuggest(application: string): string[] {
  const settings = loadSettingsFromStorage();
  const never = neverSuggested();
  if (!never.includes(application)) never.push(application);
  saveSettingsToStorage({ ...settings, meetingCallsNeverSuggested: never });
  return never;
}

/** Takes `application` off that list: its calls are suggested again. */
export function suggestAgain(application: string): string[] {
  const settings = loadSettingsFromStorage();
  const never = neverSuggested().filter((name) => name !== application);
  saveSettingsToStorage({ ...settings, meetingCallsNeverSuggested: never });
  return never;
}
