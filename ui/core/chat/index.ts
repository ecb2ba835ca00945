export type {
  AttachedFile,
  CompletionState,
  StateChange,
  ToolActivity,
  ToolAnswer,
  ToolConfirmation,
  ToolStatus,
} from './types';
export { initialCompletionState } from './types';
export { fileToBase64 } from './fileToBase64';
export { handleSseLine, readSseEvents } from './sseReader';
export { applyStreamEvent, dropPendingConfirmations, tokenText } from './streamEvents';
export {
  buildChatRequest,
  type ChatRequest,
  type HistoryEntry,
  type QuestionExtras,
  type RequestAttachment,
} from './chatRequest';
export { fileSummaryText, loadFileContext, type UploadedFileSummary } from './fileContext';
export { CHAT_STREAM_PATH } from './agentPost';
export {
  createCompletionEngine,
  type CompletionEngine,
  type CompletionEngineOptions,
} from './engine';
export {
  announceNewConversation,
  CONVERSATION_DELETED_EVENT,
  CONVERSATION_SELECTED_EVENT,
  followConversationEvents,
  NEW_CONVERSATION_EVENT,
  pickConversation,
  removeConversation,
  SELECTED_CONVERSATION_KEY,
} from './windowEvents';
