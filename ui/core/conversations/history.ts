import { STORAGE_KEYS } from '../settings/keys';
import { keepUnreadableCopy, readStoredJson } from '../storage';
import { exportConversationToFile } from './export';
import { isIntactHistory, readConversation } from './records';
import type { Conversation } from './types';

// Conversations are one JSON list under "chat_history", newest created first.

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
 * Writes the list. A stored list that could not be read as it is (unreadable,
 * or with entries that were skipped or repaired) is kept under a backup key
 * first.
 */
export function saveChatHistory(conversations: Conversation[]): void {
  try {
    keepUnreadableCopy(STORAGE_KEYS.CHAT_HISTORY, isIntactHistory);
    localStorage.setItem(STORAGE_KEYS.CHAT_HISTORY, JSON.stringify(conversations));
  } catch (error) {
    console.error('Failed to save chat history to localStorage:', error);
  }
}

export function clearChatHistory(): void {
  try {
    localStorage.removeItem(STORAGE_KEYS.CHAT_HISTORY);
  } catch (error) {
    console.error('Failed to clear chat history from localStorage:', error);
  }
}

/**
 * Replaces the stored conversation with the same id in place, or puts a new
 * one at the front; keeps the first 50; then exports it to a file.
 */
export async function saveConversation(conversation: Conversation): Promise<void> {
  const conversations = loadChatHistory();
  const index = conversations.findIndex((stored) => stored.id === conversation.id);
  if (index >= 0) conversations[index] = conversation;
  else conversations.unshift(conversation);
  saveChatHistory(conversations.slice(0, MAX_STORED_CONVERSATIONS));
  await exportConversationToFile(conversation);
}

export function getConversation(id: string): Conversation | null {
  return loadChatHistory().find((conversation) => conversation.id === id) ?? null;
}

export function deleteConversation(id: string): void {
  saveChatHistory(loadChatHistory().filter((conversation) => conversation.id !== id));
}
