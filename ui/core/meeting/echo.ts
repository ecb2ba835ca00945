import { normaliseText } from './artefacts';
import type { TranscriptLine } from './transcript';

// With the meeting played on speakers, the microphone hears the other side
// too. Echo cancellation, where the platform has it, takes most of it out;
// what gets through is transcribed from the microphone as the user's own
// words (and voice input would ask it as a question). Such an utterance reads
// like what the meeting's audio gave at about the same time: it is recognised
// by its text, whatever the platform does.

/** "Them" lines that began this long before or after the utterance are compared. */
export const ECHO_WINDOW_MS = 10_000;
/** An utterance of at least this many words may be a part of the other side's words. */
const MIN_WORDS_FOR_PART = 3;
/** Share of an utterance's characters that may differ from the other side's. */
const MAX_DIFFERENCE = 0.25;

/** Edit distance from `a` to `b` (characters). */
function distance(a: string, b: string): number {
  let previous = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; i++) {
    const row = [i];
    for (let j = 1; j <= b.length; j++) {
      const cost = a[i - 1] === b[j - 1] ? 0 : 1;
      row[j] = Math.min(previous[j]! + 1, row[j - 1]! + 1, previous[j - 1]! + cost);
    }
    previous = row;
  }
  return previous[b.length]!;
}

/** The fewest edits that turn `part` into some stretch of `whole` (anywhere in it). */
function distanceWithin(part: string, whole: string): number {
  // As `distance`, but a stretch may start and end anywhere in `whole` at no cost.
  let previous = new Array<number>(whole.length + 1).fill(0);
  for (let i = 1; i <= part.length; i++) {
    const row = [i];
    for (let j = 1; j <= whole.length; j++) {
      const cost = part[i - 1] === whole[j - 1] ? 0 : 1;
      row[j] = Math.min(previous[j]! + 1, row[j - 1]! + 1, previous[j - 1]! + cost);
    }
    previous = row;
  }
  return Math.min(...previous);
}

/**
 * Whether a microphone utterance that began at `startedAt` with text `text`
 * is an echo of the other side: the same words as one "Them" line of about
 * that time, or (three words or more) a part of what they said then.
 */
export function isEchoOfThem(
  text: string,
  startedAt: number,
  lines: readonly TranscriptLine[],
): boolean {
  const mine = normaliseText(text);
  if (mine === '') return false;
  const theirs = lines
    .filter((line) => line.speaker === 'Them' && Math.abs(line.at - startedAt) <= ECHO_WINDOW_MS)
    .map((line) => normaliseText(line.text))
    .filter((line) => line !== '');
  if (theirs.length === 0) return false;
  const allowed = Math.floor(mine.length * MAX_DIFFERENCE);
  if (
    theirs.some(
      (line) =>
        distance(mine, line) <= Math.floor(Math.max(mine.length, line.length) * MAX_DIFFERENCE),
    )
  )
    return true;
  if (mine.split(' ').length < MIN_WORDS_FOR_PART) return false;
  // The microphone's utterance may be cut elsewhere than the meeting's: part
  // of one line, or the end of one and the start of the next.
  return distanceWithin(mine, theirs.join(' ')) <= allowed;
}
