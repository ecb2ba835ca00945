import { STORAGE_KEYS } from '../settings/keys';
import { isPlainObject, readStoredJson } from '../storage';
import { SAVED, saveFailed, type SaveOutcome } from './saveOutcome';
import type { Conversation, MessageTranscriptLine } from './types';

// A meeting's lines are stored once, as one record under
// "meeting_transcript_<meeting id>": written by the first question asked with
// them and extended by each later one, while the questions keep only which
// lines they used. A record lives as long as a stored conversation refers to
// it.

export const MEETING_KEY_PREFIX = 'meeting_transcript_';

export interface StoredMeetingLine extends MessageTranscriptLine {
  /** The line's number within its meeting, which questions refer to. */
  id: number;
}

export interface StoredMeeting {
  id: string;
  /** In the order they were spoken. */
  lines: StoredMeetingLine[];
}

export const meetingKey = (id: string) => MEETING_KEY_PREFIX + id;

// Kept copies of an unreadable history ("chat_history_backup_<ms>", see
// `keepUnreadableCopy`) may name meetings too.
const HISTORY_BACKUP_PREFIX = `${STORAGE_KEYS.CHAT_HISTORY}_backup_`;

const isLine = (value: unknown): value is StoredMeetingLine =>
  isPlainObject(value) &&
  Number.isSafeInteger(value.id) &&
  typeof value.at === 'number' &&
  Number.isFinite(value.at) &&
  (value.speaker === 'Them' || value.speaker === 'Me') &&
  typeof value.text === 'string';

/** The stored meeting, or null when there is none or it cannot be read. */
export function loadMeeting(id: string): StoredMeeting | null {
  try {
    const stored = readStoredJson(meetingKey(id), isPlainObject);
    if (stored.kind === 'unreadable') throw stored.error;
    if (stored.kind === 'absent') return null;
    const { lines } = stored.value as Record<string, unknown>;
    return { id, lines: Array.isArray(lines) ? lines.filter(isLine) : [] };
  } catch (error) {
    console.error('Failed to load a meeting transcript from localStorage:', error);
    return null;
  }
}

const spokenOrder = (a: StoredMeetingLine, b: StoredMeetingLine) => a.at - b.at || a.id - b.id;

/** Adds to the meeting's record the lines it does not hold yet. */
export function storeMeetingLines(id: string, lines: readonly StoredMeetingLine[]): SaveOutcome {
  try {
    const stored = loadMeeting(id);
    const known = new Set(stored?.lines.map((line) => line.id));
    const added = lines
      .filter((line) => !known.has(line.id))
      .map(({ id, at, speaker, text }) => ({ id, at, speaker, text }));
    if (stored && added.length === 0) return SAVED;
    const record: StoredMeeting = {
      id,
      lines: [...(stored?.lines ?? []), ...added].sort(spokenOrder),
    };
    localStorage.setItem(meetingKey(id), JSON.stringify(record));
    return SAVED;
  } catch (error) {
    console.error('Failed to save a meeting transcript to localStorage:', error);
    return saveFailed(error);
  }
}

function storedKeys(): string[] {
  const keys: string[] = [];
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i);
    if (key !== null) keys.push(key);
  }
  return keys;
}

const storedMeetingIds = (keys: string[]) =>
  keys
    .filter((key) => key.startsWith(MEETING_KEY_PREFIX))
    .map((key) => key.slice(MEETING_KEY_PREFIX.length));

/** The meetings that the conversations' questions refer to. */
export function referencedMeetings(conversations: readonly Conversation[]): Set<string> {
  const ids = new Set<string>();
  for (const conversation of conversations) {
    for (const message of conversation.messages) {
      if (message.meeting) ids.add(message.meeting.id);
    }
  }
  return ids;
}

/**
 * Removes the meeting records that `conversations` (the whole stored list)
 * no longer refer to, unless a kept copy of an unreadable history names them.
 */
export function forgetUnreferencedMeetings(conversations: readonly Conversation[]): void {
  try {
    const keys = storedKeys();
    const referenced = referencedMeetings(conversations);
    const stale = storedMeetingIds(keys).filter((id) => !referenced.has(id));
    if (stale.length === 0) return;
    const backups = keys
      .filter((key) => key.startsWith(HISTORY_BACKUP_PREFIX))
      .map((key) => localStorage.getItem(key) ?? '');
    for (const id of stale) {
      if (!backups.some((backup) => backup.includes(id))) localStorage.removeItem(meetingKey(id));
    }
  } catch (error) {
    console.error('Failed to remove unused meeting transcripts from localStorage:', error);
  }
}

/** Removes every stored meeting. */
export function clearMeetings(): void {
  try {
    for (const id of storedMeetingIds(storedKeys())) localStorage.removeItem(meetingKey(id));
  } catch (error) {
    console.error('Failed to clear meeting transcripts from localStorage:', error);
  }
}
