import type { Conversation } from '../conversations/types';
import { summarizeChat, type ChatSummary } from './summary';

// What the history browser shows: every stored conversation with its
// summary, narrowed by the search text and grouped by the local calendar day
// of its last update.

export interface HistoryEntry {
  conversation: Conversation;
  summary: ChatSummary;
  /**
   * The title, the summary and each message's text, lower-cased once per
   * opening and joined into one text, so that a keystroke is a few native
   * scans rather than lower-casing or visiting ten thousand strings.
   */
  searchText: string;
  /** Where each of those texts begins in `searchText`: a match never spans two. */
  starts: number[];
}

// Between the joined texts: a needle without it cannot match across two.
const SEPARATOR = '\u0000';

/** Newest update first. */
export const sortedNewestFirst = (conversations: Conversation[]) =>
  [...conversations].sort((a, b) => b.updatedAt - a.updatedAt);

/** A conversation with its summary and its lower-cased texts for the search. */
export function historyEntry(conversation: Conversation): HistoryEntry {
  const messages = conversation.messages.map((message) => message.content.toLowerCase());
  const summary = summarizeChat(conversation, messages);
  const texts = [conversation.title.toLowerCase(), summary.oneSentenceSummary.toLowerCase()];
  texts.push(...messages);
  const starts: number[] = [];
  let at = 0;
  for (const text of texts) {
    starts.push(at);
    at += text.length + SEPARATOR.length;
  }
  return { conversation, summary, searchText: texts.join(SEPARATOR), starts };
}

/** Newest update first, each with its summary. */
export const buildHistory = (conversations: Conversation[]): HistoryEntry[] =>
  sortedNewestFirst(conversations).map(historyEntry);

function contains(entry: HistoryEntry, needle: string): boolean {
  const { searchText, starts } = entry;
  if (!needle.includes(SEPARATOR)) return searchText.includes(needle);
  // A needle holding the separator could match across two texts: look in
  // each text on its own (only a stored text with that character matches).
  return starts.some((start, i) => {
    const end = i + 1 < starts.length ? starts[i + 1] - SEPARATOR.length : searchText.length;
    return searchText.slice(start, end).includes(needle);
  });
}

/**
 * The entries whose title, summary or any message contains the search text
 * in any letter case. The text is not trimmed: "fix " asks for a space.
 */
export function filterHistory(entries: HistoryEntry[], searchText: string): HistoryEntry[] {
  if (searchText === '') return entries;
  const needle = searchText.toLowerCase();
  return entries.filter((entry) => contains(entry, needle));
}

// Searches remembered by one `historySearch`: a word typed and deleted
// letter by letter is found again without a scan.
const REMEMBERED_SEARCHES = 64;

/**
 * `filterHistory` over one opening's entries, for a search text typed a key
 * at a time. Each lower-cased search's matches are kept; a longer search
 * that contains an earlier one looks only among that one's matches (a text
 * that contains "invoice d" contains "invoice"), so typing on narrows
 * instead of scanning the whole store again. A search that matches all it
 * looked among answers with that same list.
 */
export function historySearch(entries: HistoryEntry[]): (searchText: string) => HistoryEntry[] {
  const found = new Map<string, HistoryEntry[]>();
  return (searchText) => {
    if (searchText === '') return entries;
    const needle = searchText.toLowerCase();
    const known = found.get(needle);
    if (known) return known;
    let candidates = entries;
    for (const [earlier, matches] of found) {
      if (matches.length < candidates.length && needle.includes(earlier)) candidates = matches;
    }
    let matches = candidates.filter((entry) => contains(entry, needle));
    // A letter that narrows nothing gives back the same list, so that what
    // is rendered from it is known unchanged.
    if (matches.length === candidates.length) matches = candidates;
    if (found.size === REMEMBERED_SEARCHES) found.delete(found.keys().next().value!);
    found.set(needle, matches);
    return matches;
  };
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
