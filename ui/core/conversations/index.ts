export type {
  ChatMessage,
  Conversation,
  MeetingReference,
  MessageAttachment,
  MessageTranscriptLine,
} from './types';
export { generateConversationTitle } from './title';
export {
  clearChatHistory,
  deleteConversation,
  getConversation,
  loadChatHistory,
  MAX_STORED_CONVERSATIONS,
  saveChatHistory,
  saveConversation,
  storeConversation,
} from './history';
export { conversationToJson, exportConversationToFile, exportFileName } from './export';
export { startRealTimeExport, stopRealTimeExport } from './realTimeExport';
export { idRuns, questionTranscript, referencedLines } from './meetingLines';
export {
  clearMeetings,
  loadMeeting,
  storeMeetingLines,
  type StoredMeeting,
  type StoredMeetingLine,
} from './meetingStore';
export { isStorageFull, type SaveOutcome } from './saveOutcome';
