import { loadChatHistory } from '../conversations/history';
import { STORAGE_KEYS } from '../settings/keys';
import { buildHistory, type HistoryEntry } from './browse';

// Parsing a full store and summarising every conversation is most of the
// cost of opening the history browser. When the stored text is the one the
// last opening read, its entries are still right: the summaries depend on
// nothing else.
let last: { stored: string; entries: HistoryEntry[] } | undefined;

/** Every stored conversation with its summary, newest update first. */
export function loadHistory(): HistoryEntry[] {
  let stored: string | null = null;
  try {
    stored = localStorage.getItem(STORAGE_KEYS.CHAT_HISTORY);
  } catch {
    // loadChatHistory below reports the failure.
  }
  if (stored !== null && last?.stored === stored) return last.entries;
  const entries = buildHistory(loadChatHistory());
  last = stored === null ? undefined : { stored, entries };
  return entries;
}
