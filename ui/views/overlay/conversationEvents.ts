import {
  CONVERSATION_DELETED_EVENT,
  CONVERSATION_SELECTED_EVENT,
  NEW_CONVERSATION_EVENT,
} from '../../core/chat';
import { deleteConversation, type Conversation } from '../../core/conversations';

// The history lists tell the chat engine what the user picked through window
// events; the last picked conversation is also kept in local storage.

export const SELECTED_CONVERSATION_KEY = 'selectedConversation';

export function pickConversation(conversation: Conversation): void {
  try {
    localStorage.setItem(SELECTED_CONVERSATION_KEY, JSON.stringify(conversation));
  } catch (error) {
    console.error('[ui] Failed to remember the selected conversation:', error);
  }
  window.dispatchEvent(new CustomEvent(CONVERSATION_SELECTED_EVENT, { detail: conversation }));
}

export function announceNewConversation(): void {
  try {
    localStorage.removeItem(SELECTED_CONVERSATION_KEY);
  } catch (error) {
    console.error('[ui] Failed to forget the selected conversation:', error);
  }
  window.dispatchEvent(new CustomEvent(NEW_CONVERSATION_EVENT));
}

export function removeConversation(id: string): void {
  deleteConversation(id);
  window.dispatchEvent(new CustomEvent(CONVERSATION_DELETED_EVENT, { detail: id }));
}
