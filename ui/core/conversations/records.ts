import { isPlainObject } from '../storage';
import { readUsageRecord } from '../usage/usageEvent';
import type {
  ChatMessage,
  Conversation,
  MeetingReference,
  MessageAttachment,
  MessageTranscriptLine,
} from './types';

// Stored conversations are shared with other windows and may have been
// written by older versions or by hand. Readers take what can be used: a
// record without an id, or a message without its fields, is skipped; a
// conversation missing other fields gets empty ones. A message's attachment
// and transcript lists are optional: entries that do not fit are dropped,
// and an unusable list goes altogether; so does a meeting reference that
// names no line.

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

const isTranscriptLine = (value: unknown): value is MessageTranscriptLine =>
  isPlainObject(value) &&
  typeof value.at === 'number' &&
  Number.isFinite(value.at) &&
  (value.speaker === 'Them' || value.speaker === 'Me') &&
  typeof value.text === 'string';

function readList(
  message: ChatMessage,
  key: 'attachments' | 'transcript',
  fits: (value: unknown) => boolean,
): ChatMessage {
  if (!(key in message)) return message;
  const list: unknown = message[key];
  const rest: ChatMessage = { ...message };
  delete rest[key];
  if (!Array.isArray(list)) return rest;
  const kept = list.filter(fits);
  if (kept.length === list.length && kept.length > 0) return message;
  return kept.length > 0 ? { ...rest, [key]: kept } : rest;
}

const isPositiveInteger = (value: unknown): value is number =>
  typeof value === 'number' && Number.isSafeInteger(value) && value > 0;

const isRun = (value: unknown): value is [number, number] =>
  Array.isArray(value) &&
  value.length === 2 &&
  isPositiveInteger(value[0]) &&
  isPositiveInteger(value[1]) &&
  value[0] <= value[1];

function readMeetingReference(message: ChatMessage): ChatMessage {
  if (!('meeting' in message)) return message;
  const value: unknown = message.meeting;
  const rest: ChatMessage = { ...message };
  delete rest.meeting;
  if (!isPlainObject(value) || typeof value.id !== 'string' || !Array.isArray(value.lines)) {
    return rest;
  }
  const lines = value.lines.filter(isRun);
  if (lines.length === 0) return rest;
  const clipFits = !('clip' in value) || isPositiveInteger(value.clip);
  if (clipFits && lines.length === value.lines.length) return message;
  const meeting = { ...value, lines } as MeetingReference;
  if (!clipFits) delete meeting.clip;
  return { ...rest, meeting };
}

/** Usage that does not hold counts goes: a cost must never be worked out from it. */
function readAnswerUsage(message: ChatMessage): ChatMessage {
  if (!('usage' in message)) return message;
  const usage = readUsageRecord(message.usage);
  const rest: ChatMessage = { ...message };
  delete rest.usage;
  return usage ? { ...rest, usage } : rest;
}

const readMessage = (message: ChatMessage): ChatMessage =>
  readAnswerUsage(
    readMeetingReference(
      readList(readList(message, 'attachments', isAttachment), 'transcript', isTranscriptLine),
    ),
  );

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
