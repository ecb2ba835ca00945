import { STORAGE_KEYS } from '../settings/keys';
import { keepUnreadableCopy, readStoredJson } from '../storage';
import { exportConversationToFile } from './export';
import { clearMeetings, forgetUnreferencedMeetings } from './meetingStore';
import { isIntactHistory, readConversation } from './records';
import { SAVED, saveFailed, type SaveOutcome } from './saveOutcome';
import type { Conversation } from './types';

// Conversations are one JSON list under "chat_history", newest created first.
// The meeting lines their questions refer to are records of their own, which
// go with the last conversation that refers to them.

export const MAX_STORED_CONVERSATIONS = 50;

/**
 * The stored list; empty when absent or unreadable. Entries that are not
 * conversations are skipped, and missing fields are filled in.
 */
export function loadChatHistory(): Conversation[] {
  try {
    const stored = readStoredJson(STORAGE_KEYS.CHAT_HISTORY, Array.isArray);
    if (stored.kind === 'unreadable') throw stored.error;
    if (stored.kind === 'absent') return [];
    return (stored.value as unknown[])
      .map(readConversation)
      .filter((conversation) => conversation !== null);
  } catch (error) {
    console.error('Failed to load chat history from localStorage:', error);
    return [];
  }
}

/**
 * Writes the list, then removes the meetings it no longer refers to. A
 * stored list that could not be read as it is (unreadable, or with entries
 * that were skipped or repaired) is kept under a backup key first.
 */
export function saveChatHistory(conversations: Conversation[]): SaveOutcome {
  try {
    keepUnreadableCopy(STORAGE_KEYS.CHAT_HISTORY, isIntactHistory);
    localStorage.setItem(STORAGE_KEYS.CHAT_HISTORY, JSON.stringify(conversations));
  } catch (error) {
    console.error('Failed to save chat history to localStorage:', error);
    return saveFailed(error);
  }
  forgetUnreferencedMeetings(conversations);
  return SAVED;
}

/** Removes every conversation and every meeting their questions referred to. */
export function clearChatHistory(): void {
  try {
    localStorage.removeItem(STORAGE_KEYS.CHAT_HISTORY);
  } catch (error) {
    console.error('Failed to clear chat history from localStorage:', error);
  }
  clearMeetings();
}

/**
 * Replaces the stored conversation with the same id in place, or puts a new
 * one at the front, and keeps the first 50.
 */
export function storeConversation(conversation: Conversation): SaveOutcome {
  const conversations = loadChatHistory();
  const index = conversations.findIndex((stored) => stored.id === conversation.id);
  if (index >= 0) conversations[index] = conversation;
  else conversations.unshift(conversation);
  return saveChatHistory(conversations.slice(0, MAX_STORED_CONVERSATIONS));
}

/** `storeConversation`, then exports it to a file (even when it could not be stored). */
export async function saveConversation(conversation: Conversation): Promise<SaveOutcome> {
  const outcome = storeConversation(conversation);
  await exportConversationToFile(conversation);
  return outcome;
}

export function getConversation(id: string): Conversation | null {
  return loadChatHistory().find((conversation) => conversation.id === id) ?? null;
}

export function deleteConversation(id: string): void {
  saveChatHistory(loadChatHistory().filter((conversation) => conversation.id !== id));
}
