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
  /** The meeting's lines the question was asked with; absent when there were none. */
  transcript?: MessageTranscriptLine[];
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
