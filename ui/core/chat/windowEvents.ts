import { deleteConversation } from '../conversations/history';
import type { Conversation } from '../conversations/types';
import type { CompletionEngine } from './engine';

// Inside the overlay page the history lists tell the chat engine about
// conversation changes through custom events on the window object. Both
// sides are here: the lists send, the engine follows.

export const CONVERSATION_SELECTED_EVENT = 'conversationSelected';
export const NEW_CONVERSATION_EVENT = 'newConversation';
export const CONVERSATION_DELETED_EVENT = 'conversationDeleted';

/** The conversation last picked in a history list; nothing reads it back. */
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

function isConversation(value: unknown): value is Conversation {
  if (typeof value !== 'object' || value === null) return false;
  const candidate = value as Partial<Conversation>;
  return typeof candidate.id === 'string' && Array.isArray(candidate.messages);
}

/** Lets the window events drive `engine`; returns the function that stops it. */
export function followConversationEvents(engine: CompletionEngine, target: Window = window) {
  const onSelected = (event: Event) => {
    const detail = (event as CustomEvent<unknown>).detail;
    if (isConversation(detail)) engine.loadConversation(detail);
  };
  const onNew = () => engine.startNewConversation();
  const onDeleted = (event: Event) => {
    const detail = (event as CustomEvent<unknown>).detail;
    if (typeof detail === 'string') engine.forgetConversation(detail);
  };
  target.addEventListener(CONVERSATION_SELECTED_EVENT, onSelected);
  target.addEventListener(NEW_CONVERSATION_EVENT, onNew);
  target.addEventListener(CONVERSATION_DELETED_EVENT, onDeleted);
  return () => {
    target.removeEventListener(CONVERSATION_SELECTED_EVENT, onSelected);
    target.removeEventListener(NEW_CONVERSATION_EVENT, onNew);
    target.removeEventListener(CONVERSATION_DELETED_EVENT, onDeleted);
  };
}
