import { randomBase36 } from '../ids';

// The rolling transcript of what is said in the meeting: the other side's
// audio ("Them") and, while voice input is on too, the user's own words
// ("Me"). It lives in memory with the overlay, like the unsent question;
// only the lines a question was asked with are stored, with that question.

export type TranscriptSpeaker = 'Them' | 'Me';

/** A line as heard: what the listeners hand in. */
export interface TranscriptLine {
  /** When the utterance began, in milliseconds since the Unix epoch. */
  at: number;
  speaker: TranscriptSpeaker;
  text: string;
}

/** A line of the transcript, numbered within its meeting. */
export interface MeetingLine extends TranscriptLine {
  /** 1 for the meeting's first line to come back, 2 for the next, and so on. */
  id: number;
}

/** The meeting so far: what a question can be asked with. */
export interface TranscriptSnapshot {
  meetingId: string;
  lines: readonly MeetingLine[];
}

export interface MeetingTranscript {
  /** The lines in the order they were spoken. */
  getLines(): readonly MeetingLine[];
  /** The meeting's id with its lines; null while nothing was heard since the last clear. */
  snapshot(): TranscriptSnapshot | null;
  subscribe(listener: () => void): () => void;
  /** Adds a line; blank text, and an utterance begun before the last clear, are dropped. */
  add(line: TranscriptLine): void;
  /** Empties the transcript: what is heard next is a meeting of its own. */
  clear(): void;
}

export interface MeetingTranscriptOptions {
  now?: () => number;
  newMeetingId?: (now: number) => string;
}

export const newMeetingId = (now: number) => `meet_${now}_${randomBase36(9)}`;

interface Meeting {
  id: string | null;
  lines: readonly MeetingLine[];
  /** The id the next line gets. */
  next: number;
}

const EMPTY: Meeting = { id: null, lines: [], next: 1 };

/**
 * Transcriptions finish in any order (a short utterance can come back before
 * a long one spoken earlier), so each line is placed by the time it was
 * spoken, after any line of the same time. For the same reason a clear does
 * not end the transcriptions still running: their lines come back later and
 * are recognised by having begun before it.
 */
export function createMeetingTranscript(options: MeetingTranscriptOptions = {}): MeetingTranscript {
  const now = options.now ?? Date.now;
  const makeId = options.newMeetingId ?? newMeetingId;
  let meeting = EMPTY;
  let clearedAt = -Infinity;
  const listeners = new Set<() => void>();
  const changed = (next: Meeting) => {
    meeting = next;
    for (const listener of listeners) listener();
  };
  return {
    getLines: () => meeting.lines,
    snapshot: () => (meeting.id === null ? null : { meetingId: meeting.id, lines: meeting.lines }),
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    add(line) {
      const text = line.text.trim();
      if (!text || line.at < clearedAt) return;
      const { lines, next } = meeting;
      let index = lines.length;
      while (index > 0 && lines[index - 1]!.at > line.at) index--;
      changed({
        id: meeting.id ?? makeId(now()),
        lines: [...lines.slice(0, index), { ...line, text, id: next }, ...lines.slice(index)],
        next: next + 1,
      });
    },
    clear() {
      clearedAt = now();
      if (meeting !== EMPTY) changed(EMPTY);
    },
  };
}
