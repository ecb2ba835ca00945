import { loadChatHistory } from '../conversations/history';
import type { Conversation } from '../conversations/types';
import { STORAGE_KEYS } from '../settings/keys';
import { historyEntry, sortedNewestFirst, type HistoryEntry } from './browse';

// Parsing a full store and summarising every conversation is most of the
// cost of opening the history browser. Two caches keep that off the
// opening: what the stored text last read holds (nothing else changes it),
// its conversations and, once summarised, their entries; and each
// conversation's entry, so that a store where one conversation changed
// summarises that one alone. `warmHistory` fills them while the page is idle.

let read: { stored: string; conversations: Conversation[]; entries?: HistoryEntry[] } | undefined;
const entries = new Map<string, { version: string; entry: HistoryEntry }>();

// A conversation's summary depends on its title and its messages' texts;
// any change to them changes one of these (texts are replaced, not edited in
// place at the same length, together with the update time).
function versionOf(conversation: Conversation): string {
  let length = 0;
  for (const message of conversation.messages) length += message.content.length;
  return `${conversation.updatedAt}:${conversation.messages.length}:${length}:${conversation.title}`;
}

function entryOf(conversation: Conversation): HistoryEntry {
  const version = versionOf(conversation);
  const known = entries.get(conversation.id);
  if (known?.version === version) return { ...known.entry, conversation };
  const entry = historyEntry(conversation);
  entries.set(conversation.id, { version, entry });
  return entry;
}

function readStored(): string | null {
  try {
    return localStorage.getItem(STORAGE_KEYS.CHAT_HISTORY);
  } catch {
    return null; // loadChatHistory reports the failure.
  }
}

/** The conversations in `stored` (the store's text as just read), newest update first. */
function parse(stored: string | null): Conversation[] {
  if (stored !== null && read?.stored === stored) return read.conversations;
  const conversations = sortedNewestFirst(loadChatHistory());
  read = stored === null ? undefined : { stored, conversations };
  return conversations;
}

/** The entries of `stored`, when they were made from it. */
const summarised = (stored: string | null) =>
  stored !== null && read?.stored === stored ? read.entries : undefined;

/**
 * Every stored conversation, newest update first: the recent-conversations
 * panel reads it on each opening, and the browser's reading and summaries
 * after it find the store parsed. Not to be changed in place.
 */
export function loadConversationsNewestFirst(): readonly Conversation[] {
  return parse(readStored());
}

function remember(stored: string | null, list: HistoryEntry[]): HistoryEntry[] {
  // Kept only under the text they were made from: a store that changed
  // meanwhile is read afresh by the next opening.
  if (stored !== null && read?.stored === stored) read.entries = list;
  const kept = new Set(list.map((entry) => entry.conversation.id));
  for (const id of entries.keys()) if (!kept.has(id)) entries.delete(id);
  return list;
}

/** Every stored conversation with its summary, newest update first. */
export function loadHistory(): HistoryEntry[] {
  const stored = readStored();
  return summarised(stored) ?? remember(stored, parse(stored).map(entryOf));
}

type Idle = (work: (deadline: { timeRemaining(): number }) => void) => void;

// Without requestIdleCallback (WebKitGTK has none) each slice is a task
// given a few milliseconds by the clock: a constant time remaining would
// summarise the whole store in one long task while the user is at the bar.
const SLICE_MS = 8;
const whenIdle: Idle = (work) => {
  if (typeof requestIdleCallback === 'function') {
    requestIdleCallback(work, { timeout: 1000 });
    return;
  }
  setTimeout(() => {
    const end = performance.now() + SLICE_MS;
    work({ timeRemaining: () => Math.max(0, end - performance.now()) });
  }, 0);
};

let warming = false;

/**
 * Reads and summarises the store in idle moments, a few conversations at a
 * time, so that the next `loadHistory` finds it done. Called when the user
 * is about to browse (the recent-conversations panel opens).
 */
export function warmHistory(idle: Idle = whenIdle): void {
  if (warming) return;
  warming = true;
  idle(() => {
    const stored = readStored();
    if (stored === null || summarised(stored)) {
      warming = false;
      return;
    }
    const pending = parse(stored);
    const done: HistoryEntry[] = [];
    // A store that changes meanwhile is read afresh by the next opening,
    // reusing the per-conversation entries made here.
    const finish = () => {
      remember(stored, done);
      warming = false;
    };
    const step = (deadline: { timeRemaining(): number }) => {
      do done.push(entryOf(pending[done.length]!));
      while (done.length < pending.length && deadline.timeRemaining() > 2);
      if (done.length < pending.length) idle(step);
      else finish();
    };
    if (pending.length === 0) finish();
    else idle(step);
  });
}
