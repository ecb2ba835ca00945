import type { AnswerUsage } from '../usage/types';

/** What a stored question keeps of an attached image: not its bytes. */
export interface MessageAttachment {
  name: string;
  /** MIME type. */
  type: string;
  /** Bytes. */
  size: number;
}

export interface ChatMessage {
  /** "msg_" + t + "_user" or "_assistant", t being the time the pair was stored. */
  id: string;
  role: 'user' | 'assistant';
  content: string;
  /** t for the question, t + 1 for the answer. */
  timestamp: number;
  /** Images sent with a question; absent when there were none (and in older records). */
  attachments?: MessageAttachment[];
  /**
   * The meeting's lines the question was asked with, in records written
   * before questions referred to their meeting (`meeting`).
   */
  transcript?: MessageTranscriptLine[];
  /** The meeting lines the question was asked with; absent when there were none. */
  meeting?: MeetingReference;
  /** An answer's token counts, as its provider reported them; absent when it reported none. */
  usage?: AnswerUsage;
}

/**
 * Which lines of a stored meeting a question was asked with. The meeting's
 * lines are stored once, in a record of their own (see `meetingStore`).
 */
export interface MeetingReference {
  /** The meeting's id ("meet_" + ms + "_" + random). */
  id: string;
  /** The ids of the lines used, as runs [first, last], both included, ascending. */
  lines: [number, number][];
  /** The only line used was sent cut to its last this many characters. */
  clip?: number;
}

/** One line of the meeting's transcript as a stored question keeps it. */
export interface MessageTranscriptLine {
  /** When it was spoken, in milliseconds since the Unix epoch. */
  at: number;
  speaker: 'Them' | 'Me';
  text: string;
}

export interface Conversation {
  id: string;
  title: string;
  /** Question, answer, question, answer, ... */
  messages: ChatMessage[];
  createdAt: number;
  updatedAt: number;
}
