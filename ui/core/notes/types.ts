// A meeting as it is kept after listening stops: a record of its own in the
// host's data folder, holding the whole transcript once, the user's own notes
// typed during it and the notes written from it.

export interface RecordLine {
  /** The line's number within its meeting. */
  id: number;
  /** When it was spoken, in milliseconds since the Unix epoch. */
  at: number;
  /** "Me", "Them", or a named speaker. */
  speaker: string;
  text: string;
}

export interface WrittenNotes {
  /** The notes as Markdown, as the user last left them. */
  markdown: string;
  /** The template they were written with. */
  templateId: string;
  writtenAt: number;
}

export interface MeetingRecord {
  /** "meet_" + ms + "_" + random, as the live transcript names it. */
  id: string;
  title: string;
  startedAt: number;
  endedAt: number;
  /** The conversation the meeting belongs to; null when no question was asked in it. */
  conversationId: string | null;
  /** In the order spoken; empty once the retention setting removed the transcript. */
  lines: RecordLine[];
  /** The transcript was removed by the retention setting. */
  transcriptRemoved?: boolean;
  /** What the user typed during the meeting. */
  userNotes: string;
  notes: WrittenNotes | null;
}

/** A record as listed: everything but its lines. */
export type MeetingSummary = Omit<MeetingRecord, 'lines'> & { lineCount: number };
