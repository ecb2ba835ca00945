export {
  extractMainTopic,
  extractTopicsFromMessage,
  generateChatOutline,
  generateOneSentenceSummary,
  generateSectionTitle,
  hasTopicChanged,
  summarizeChat,
  type ChatSection,
  type ChatSummary,
} from './summary';
export {
  buildHistory,
  filterHistory,
  historySearch,
  groupByDay,
  type DayGroup,
  type HistoryEntry,
} from './browse';
export { updatedTime } from './updatedTime';
export { loadConversationsNewestFirst, loadHistory, warmHistory } from './load';
