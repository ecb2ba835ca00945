import type { Conversation } from '../conversations/types';
import { buildHistory, filterHistory, groupByDay, historySearch } from './browse';

// Days are local calendar days: the tests pin the time zone to one with a
// daylight-saving change (Paris moved its clocks on 30 March 2025). Set
// before the case tables below are built.
const savedZone = process.env.TZ;
process.env.TZ = 'Europe/Paris';
afterAll(() => {
  process.env.TZ = savedZone;
});

const local = (month: number, day: number, hour = 12, minute = 0) =>
  new Date(2025, month - 1, day, hour, minute).getTime();

function stored(id: string, updatedAt: number, contents: string[] = ['hello', 'hi']): Conversation {
  return {
    id,
    title: `Title ${id}`,
    messages: contents.map((content, i) => ({
      id: `msg_${i}`,
      role: i % 2 === 0 ? 'user' : 'assistant',
      content,
      timestamp: updatedAt,
    })),
    createdAt: updatedAt,
    updatedAt,
  };
}

const ids = (entries: { conversation: Conversation }[]) =>
  entries.map((entry) => entry.conversation.id);

describe('groupByDay', () => {
  it('puts today first without a heading, then yesterday, then each date newest first', () => {
    const history = buildHistory([
      stored('older', local(3, 1, 9)),
      stored('today-early', local(3, 4, 0, 1)),
      stored('late-yesterday', local(3, 3, 23, 59)),
      stored('old-evening', local(3, 1, 20)),
      stored('today-late', local(3, 4, 0, 20)),
      stored('february', local(2, 27)),
    ]);
    const groups = groupByDay(history, local(3, 4, 0, 30), 'en-US');
    expect(groups.map((group) => [group.heading, ids(group.entries)])).toEqual([
      [null, ['today-late', 'today-early']],
      // 31 minutes ago, yet yesterday.
      ['Yesterday', ['late-yesterday']],
      ['March 1, 2025', ['old-evening', 'older']],
      ['February 27, 2025', ['february']],
    ]);
  });

  it.each([
    ['yesterday was 23 hours long', local(3, 31, 0, 30), local(3, 30, 0, 10), 'Yesterday'],
    [
      'the day before yesterday is a date',
      local(3, 31, 0, 30),
      local(3, 29, 23, 50),
      'March 29, 2025',
    ],
    ['a year ago', local(3, 4), local(3, 4) - 365 * 86_400_000, 'March 4, 2024'],
  ])('follows the calendar: %s', (_, now, updatedAt, heading) => {
    const [group] = groupByDay(buildHistory([stored('c', updatedAt)]), now, 'en-US');
    expect(group.heading).toBe(heading);
  });
});

describe('filterHistory', () => {
  const history = buildHistory([
    stored('code', local(3, 1), ['How do I fix this error in my code?', 'Use a try block.']),
    stored('shout', local(3, 2), ['WHY AN ERROR', 'Because.']),
    stored('trip', local(3, 3), ['Plan a trip to Rome', 'Day one: the Forum']),
  ]);
  const search = (text: string) => ids(filterHistory(history, text));

  it('matches the title, the summary or any message in any letter case', () => {
    expect(search('')).toEqual(['trip', 'shout', 'code']);
    expect(search('ERROR')).toEqual(['shout', 'code']);
    expect(search('title TRIP')).toEqual(['trip']);
    expect(search('detailed assistance')).toEqual(['trip', 'shout', 'code']);
    expect(search('the forum')).toEqual(['trip']);
    expect(search('nothing like this')).toEqual([]);
  });

  it('does not trim the search text, nor match across two messages', () => {
    expect(search('forum ')).toEqual([]);
    expect(search(' forum')).toEqual(['trip']);
    expect(search('rome day')).toEqual([]);
  });

  it('finds a search holding the separator of the joined texts only within one text', () => {
    const odd = buildHistory([
      stored('nul', local(3, 1), ['a\u0000b', 'x']),
      stored('apart', local(3, 2), ['a', 'b']),
    ]);
    expect(ids(filterHistory(odd, 'a\u0000b'))).toEqual(['nul']);
    expect(ids(filterHistory(odd, 'a\u0000'))).toEqual(['nul']);
    expect(ids(historySearch(odd)('A\u0000B'))).toEqual(['nul']);
  });
});

describe('historySearch', () => {
  const history = buildHistory([
    stored('code', local(3, 1), ['How do I fix this error in my code?', 'Use a try block.']),
    stored('shout', local(3, 2), ['WHY AN ERROR', 'Because.']),
    stored('trip', local(3, 3), ['Plan a trip to Rome', 'Day one: the Forum']),
    stored('draft', local(3, 4), ['Draft the invoice', 'Invoice drafted']),
  ]);
  // What the search must find, worked out from the stored texts directly.
  const expected = (text: string) =>
    history
      .filter(({ conversation, summary }) =>
        [
          conversation.title,
          summary.oneSentenceSummary,
          ...conversation.messages.map((m) => m.content),
        ].some((field) => field.toLowerCase().includes(text.toLowerCase())),
      )
      .map((entry) => entry.conversation.id);
  const typed = (word: string) =>
    Array.from({ length: word.length }, (_, n) => word.slice(0, n + 1));

  it.each([
    [
      'typing a word on, then deleting it',
      [...typed('invoice d'), ...typed('invoice ').reverse(), ''],
    ],
    ['a search inside an earlier one', ['error', 'rror', 'r', 'ro', 'rome']],
    ['a word typed again after another', ['e', 'er', 'err', 'x', 'e', 'er', 'ERROR']],
    ['a longer search not starting with the last', ['in', 'draft the in', 'in', 'invoice']],
  ])('finds at every step what a fresh scan finds: %s', (_, steps) => {
    const search = historySearch(history);
    for (const text of steps) expect([text, ids(search(text))]).toEqual([text, expected(text)]);
  });

  it('answers a search typed before with the same list', () => {
    const search = historySearch(history);
    const first = search('invoice');
    // A letter that narrows nothing answers with the list it narrowed.
    expect(search('invoice d')).toBe(first);
    expect(search('INVOICE')).toBe(first);
    expect(search('')).toBe(history);
    expect(search('o')).toBe(history);
  });
});
