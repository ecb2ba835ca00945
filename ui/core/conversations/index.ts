export type { ChatMessage, Conversation, MessageAttachment } from './types';
export { generateConversationTitle } from './title';
export {
  clearChatHistory,
  deleteConversation,
  getConversation,
  loadChatHistory,
  MAX_STORED_CONVERSATIONS,
  saveChatHistory,
  saveConversation,
} from './history';
export { conversationToJson, exportConversationToFile, exportFileName } from './export';
export { startRealTimeExport, stopRealTimeExport } from './realTimeExport';
