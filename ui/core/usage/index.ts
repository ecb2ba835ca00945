export type { AnswerUsage, ModelPrice, PriceTable } from './types';
export { readUsage } from './usageEvent';
export { DEFAULT_PRICES } from './defaultPrices';
export {
  loadPriceTable,
  parsePriceInput,
  PRICE_TABLE_KEY,
  resetPriceTable,
  savePriceTable,
} from './prices';
export { answerCost, formatCost, totalCost, transcriptionCost, UNKNOWN_COST } from './cost';
export {
  loadTranscriptionUsage,
  recordTranscription,
  TRANSCRIPTION_USAGE_KEY,
  type TranscriptionEntry,
} from './transcriptionLedger';
export {
  conversationCost,
  monthToDate,
  shownAnswerUsage,
  startOfMonth,
  type SpendSummary,
} from './monthToDate';
