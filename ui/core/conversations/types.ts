export interface ChatMessage {
  /** "msg_" + t + "_user" or "_assistant", t being the time the pair was stored. */
  id: string;
  role: 'user' | 'assistant';
  content: string;
  /** t for the question, t + 1 for the answer. */
  timestamp: number;
}

export interface Conversation {
  id: string;
  title: string;
  /** Question, answer, question, answer, ... */
  messages: ChatMessage[];
  createdAt: number;
  updatedAt: number;
}
