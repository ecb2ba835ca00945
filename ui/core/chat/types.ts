import type { ChatMessage } from '../conversations/types';

export interface AttachedFile {
  /** The attach time in milliseconds, as decimal text. */
  id: string;
  name: string;
  /** MIME type. */
  type: string;
  /** The bytes in Base64, without a data-URL prefix. */
  base64: string;
  size: number;
}

export type ToolStatus = 'in_progress' | 'complete' | 'error';

export type ToolAnswer = 'allowed' | 'denied';

/** A tool call that waits for the user's permission before it acts. */
export interface ToolConfirmation {
  /** The agent's id for this question, sent back with the answer. */
  id: string;
  /** Null until the agent has taken the user's answer. */
  answer: ToolAnswer | null;
  /** The answer on its way to the agent, until the agent replies. */
  sending?: ToolAnswer;
  /** Why the last answer sent did not reach the agent; the user may answer again. */
  undelivered?: string;
}

/** One tool call of the agent, as shown in the answer panel. */
export interface ToolActivity {
  id: string;
  /** The agent's id of the call, which every event about the call names. */
  callId?: string;
  name: string;
  status: ToolStatus;
  input: unknown;
  output: unknown;
  error: string | null;
  startedAt: number;
  /** Null while the tool runs. */
  endedAt: number | null;
  /** Present when the agent asked permission for this call. */
  confirmation?: ToolConfirmation;
}

/** The chat engine's state; replaced as a whole on each change. */
export interface CompletionState {
  input: string;
  response: string;
  isLoading: boolean;
  error: string | null;
  attachedFiles: AttachedFile[];
  /** Null before the first stored answer of a new conversation. */
  currentConversationId: string | null;
  conversationHistory: ChatMessage[];
  toolActivities: ToolActivity[];
}

export const initialCompletionState: Readonly<CompletionState> = Object.freeze({
  input: '',
  response: '',
  isLoading: false,
  error: null,
  attachedFiles: [],
  currentConversationId: null,
  conversationHistory: [],
  toolActivities: [],
});

export type StateChange =
  Partial<CompletionState> | ((state: CompletionState) => Partial<CompletionState>);

/** The engine's state as its operations see it: read, and replaced in part. */
export interface StateAccess {
  getState(): CompletionState;
  setState(change: StateChange): void;
}
