import type { Conversation } from '../conversations/types';
import { summarizeChat, type ChatSummary } from './summary';

// What the history browser shows: every stored conversation with its
// summary, narrowed by the search text and grouped by the local calendar day
// of its last update.

export interface HistoryEntry {
  conversation: Conversation;
  summary: ChatSummary;
  /**
   * The title, the summary and each message's text, lower-cased. Worked out
   * once per opening so that a keystroke only scans, never lower-cases a
   * whole store again. Kept apart so a match never spans two of them.
   */
  searchable: string[];
}

/** Newest update first. */
export const sortedNewestFirst = (conversations: Conversation[]) =>
  [...conversations].sort((a, b) => b.updatedAt - a.updatedAt);

/** A conversation with its summary and its lower-cased texts for the search. */
export function historyEntry(conversation: Conversation): HistoryEntry {
  const messages = conversation.messages.map((message) => message.content.toLowerCase());
  const summary = summarizeChat(conversation, messages);
  const searchable = [
    conversation.title.toLowerCase(),
    summary.oneSentenceSummary.toLowerCase(),
    ...messages,
  ];
  return { conversation, summary, searchable };
}

/** Newest update first, each with its summary. */
export const buildHistory = (conversations: Conversation[]): HistoryEntry[] =>
  sortedNewestFirst(conversations).map(historyEntry);

/**
 * The entries whose title, summary or any message contains the search text
 * in any letter case. The text is not trimmed: "fix " asks for a space.
 */
export function filterHistory(entries: HistoryEntry[], searchText: string): HistoryEntry[] {
  if (searchText === '') return entries;
  const needle = searchText.toLowerCase();
  return entries.filter((entry) => entry.searchable.some((text) => text.includes(needle)));
}

export interface DayGroup {
  /** The local date, "y-m-d". */
  key: string;
  /** Null for today, "Yesterday", else the date in the user's locale. */
  heading: string | null;
  entries: HistoryEntry[];
}

const LONG_DATE = { year: 'numeric', month: 'long', day: 'numeric' } as const;
// Made once for the user's locale: a keystroke regroups the list.
let userLongDate: Intl.DateTimeFormat | undefined;

function longDateFormat(locales?: Intl.LocalesArgument) {
  if (locales !== undefined) return new Intl.DateTimeFormat(locales, LONG_DATE);
  userLongDate ??= new Intl.DateTimeFormat(undefined, LONG_DATE);
  return userLongDate;
}

const startOfDay = (time: number) => {
  const date = new Date(time);
  return new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
};

const dayKey = (dayStart: number) => {
  const date = new Date(dayStart);
  return `${date.getFullYear()}-${date.getMonth() + 1}-${date.getDate()}`;
};

/**
 * Today first (no heading), then yesterday, then one group per other date,
 * newest first; within a group, newest update first. Days are calendar days
 * in the local time zone, so 23:59 yesterday is yesterday even a minute
 * later.
 */
export function groupByDay(
  entries: HistoryEntry[],
  now: number = Date.now(),
  locales?: Intl.LocalesArgument,
): DayGroup[] {
  const today = startOfDay(now);
  const todayDate = new Date(today);
  // Built from the calendar, not by subtracting 24 hours: a day across a
  // daylight-saving change is 23 or 25 hours long.
  const yesterday = new Date(
    todayDate.getFullYear(),
    todayDate.getMonth(),
    todayDate.getDate() - 1,
  ).getTime();
  const longDate = longDateFormat(locales);

  const byDay = new Map<number, HistoryEntry[]>();
  for (const entry of entries) {
    const day = startOfDay(entry.conversation.updatedAt);
    const list = byDay.get(day);
    if (list) list.push(entry);
    else byDay.set(day, [entry]);
  }
  const rank = (day: number) => (day === today ? 0 : day === yesterday ? 1 : 2);
  return [...byDay.entries()]
    .sort(([a], [b]) => rank(a) - rank(b) || b - a)
    .map(([day, list]) => ({
      key: dayKey(day),
      heading: day === today ? null : day === yesterday ? 'Yesterday' : longDate.format(day),
      entries: list.sort((a, b) => b.conversation.updatedAt - a.conversation.updatedAt),
    }));
}
