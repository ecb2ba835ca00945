// The rolling transcript of what is said in the meeting: the other side's
// audio ("Them") and, while voice input is on too, the user's own words
// ("Me"). It lives in memory with the overlay, like the unsent question.

export type TranscriptSpeaker = 'Them' | 'Me';

export interface TranscriptLine {
  /** When the utterance began, in milliseconds since the Unix epoch. */
  at: number;
  speaker: TranscriptSpeaker;
  text: string;
}

export interface MeetingTranscript {
  /** The lines in the order they were spoken. */
  getLines(): readonly TranscriptLine[];
  subscribe(listener: () => void): () => void;
  /** Adds a line; blank text is ignored. */
  add(line: TranscriptLine): void;
  clear(): void;
}

/**
 * Transcriptions finish in any order (a short utterance can come back before
 * a long one spoken earlier), so each line is placed by the time it was
 * spoken, after any line of the same time.
 */
export function createMeetingTranscript(): MeetingTranscript {
  let lines: readonly TranscriptLine[] = [];
  const listeners = new Set<() => void>();
  const changed = (next: readonly TranscriptLine[]) => {
    lines = next;
    for (const listener of listeners) listener();
  };
  return {
    getLines: () => lines,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    add(line) {
      const text = line.text.trim();
      if (!text) return;
      let index = lines.length;
      while (index > 0 && lines[index - 1]!.at > line.at) index--;
      changed([...lines.slice(0, index), { ...line, text }, ...lines.slice(index)]);
    },
    clear() {
      if (lines.length > 0) changed([]);
    },
  };
}
