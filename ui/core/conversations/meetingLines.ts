import { lastCharacters } from '../meeting/budget';
import type { StoredMeeting } from './meetingStore';
import type { ChatMessage, MeetingReference, MessageTranscriptLine } from './types';

// A question refers to the meeting lines it was asked with by their ids.
// Lines come back from transcription out of order, so the ids a question
// used are mostly, not always, one run: they are kept as runs.

/** The ids as ascending runs [first, last]. */
export function idRuns(ids: Iterable<number>): [number, number][] {
  const runs: [number, number][] = [];
  for (const id of [...new Set(ids)].sort((a, b) => a - b)) {
    const last = runs.at(-1);
    if (last && last[1] + 1 === id) last[1] = id;
    else runs.push([id, id]);
  }
  return runs;
}

/** The lines the reference names, in spoken order, as the question sent them. */
export function referencedLines(
  reference: MeetingReference,
  meeting: StoredMeeting | null,
): MessageTranscriptLine[] {
  const named = (id: number) => reference.lines.some(([first, last]) => first <= id && id <= last);
  const lines = (meeting?.lines ?? [])
    .filter((line) => named(line.id))
    .map(({ at, speaker, text }) => ({ at, speaker, text }));
  const newest = lines.at(-1);
  if (newest && reference.clip !== undefined && newest.text.length > reference.clip) {
    newest.text = lastCharacters(newest.text, reference.clip);
  }
  return lines;
}

/**
 * The meeting lines a stored question was asked with: its own in older
 * records, else those of the meeting it refers to; undefined for none.
 */
export function questionTranscript(
  message: ChatMessage,
  meetingById: (id: string) => StoredMeeting | null,
): MessageTranscriptLine[] | undefined {
  if (message.transcript) return message.transcript;
  if (!message.meeting) return undefined;
  const lines = referencedLines(message.meeting, meetingById(message.meeting.id));
  return lines.length > 0 ? lines : undefined;
}
