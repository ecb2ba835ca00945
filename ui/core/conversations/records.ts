import { isPlainObject } from '../storage';
import type { ChatMessage, Conversation, MessageAttachment } from './types';

// Stored conversations are shared with other windows and may have been
// written by older versions or by hand. Readers take what can be used: a
// record without an id, or a message without its fields, is skipped; a
// conversation missing other fields gets empty ones. A message's attachment
// list is optional: entries that are not attachments are dropped, and an
// unusable list goes altogether.

const text = (value: unknown, fallback: string) => (typeof value === 'string' ? value : fallback);
const time = (value: unknown, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) ? value : fallback;

function isMessage(value: unknown): value is ChatMessage {
  return (
    isPlainObject(value) &&
    typeof value.id === 'string' &&
    (value.role === 'user' || value.role === 'assistant') &&
    typeof value.content === 'string' &&
    // JSON text can spell a number too large for a double ("1e400"), which
    // would be written back as null and the message lost at the next read.
    typeof value.timestamp === 'number' &&
    Number.isFinite(value.timestamp)
  );
}

const isAttachment = (value: unknown): value is MessageAttachment =>
  isPlainObject(value) &&
  typeof value.name === 'string' &&
  typeof value.type === 'string' &&
  typeof value.size === 'number' &&
  Number.isFinite(value.size) &&
  value.size >= 0;

function readMessage(message: ChatMessage): ChatMessage {
  if (!('attachments' in message)) return message;
  const { attachments, ...rest } = message;
  if (!Array.isArray(attachments)) return rest;
  const kept = attachments.filter(isAttachment);
  if (kept.length === attachments.length && kept.length > 0) return message;
  return kept.length > 0 ? { ...rest, attachments: kept } : rest;
}

/** The usable part of a stored conversation, or null when it has no id. */
export function readConversation(value: unknown): Conversation | null {
  if (!isPlainObject(value) || typeof value.id !== 'string') return null;
  const messages = Array.isArray(value.messages)
    ? value.messages.filter(isMessage).map(readMessage)
    : [];
  const createdAt = time(value.createdAt, 0);
  return {
    ...value,
    id: value.id,
    title: text(value.title, ''),
    messages,
    createdAt,
    updatedAt: time(value.updatedAt, createdAt),
  };
}

/** True when every entry of the stored list reads back unchanged. */
export function isIntactHistory(value: unknown): boolean {
  return (
    Array.isArray(value) &&
    value.every((entry) => {
      const read = readConversation(entry);
      return read !== null && JSON.stringify(read) === JSON.stringify(entry);
    })
  );
}
