import type { ChatMessage } from '../../core/conversations';
import { conversationSummary } from './conversationSummary';
import { showToolValue, toolSections } from './toolValue';

const questions = (...texts: string[]): ChatMessage[] =>
  texts.flatMap((content, i) => [
    { id: `msg_${i}_user`, role: 'user' as const, content, timestamp: i },
    { id: `msg_${i}_assistant`, role: 'assistant' as const, content: 'answer', timestamp: i + 1 },
  ]);

describe('conversationSummary', () => {
  it.each([
    ['no messages', [], null],
    [
      'answers only',
      [{ id: 'a', role: 'assistant' as const, content: 'hi', timestamp: 1 }],
      'Conversation started',
    ],
    [
      'one question of exactly 50 characters',
      questions('x'.repeat(50)),
      `Single question: ${'x'.repeat(50)}`,
    ],
    ['one longer question', questions('y'.repeat(51)), `Single question: ${'y'.repeat(50)}...`],
    [
      'several questions, by the last one',
      questions('first', 'z'.repeat(41)),
      `2 exchanges about ${'z'.repeat(40)}...`,
    ],
    ['a short last question', questions('a', 'b', 'where now?'), '3 exchanges about where now?'],
  ])('%s', (_case, messages, expected) => {
    expect(conversationSummary(messages)).toBe(expected);
  });

  it('never cuts a character in two', () => {
    expect(conversationSummary(questions('😀'.repeat(51)))).toBe(
      `Single question: ${'😀'.repeat(50)}...`,
    );
  });
});

describe('showToolValue', () => {
  it.each([
    [
      'a JSON text, pretty-printed',
      '{"a":[1,2]}',
      { text: '{\n  "a": [\n    1,\n    2\n  ]\n}', isJson: true },
    ],
    ['a JSON number in a text', '42', { text: '42', isJson: true }],
    ['plain text, as it is', 'not { json', { text: 'not { json', isJson: false }],
    ['an object', { city: 'Paris' }, { text: '{\n  "city": "Paris"\n}', isJson: true }],
    ['a number', 7, { text: '7', isJson: true }],
  ])('%s', (_case, value, expected) => {
    expect(showToolValue(value)).toEqual(expected);
  });

  it('lists the sections for the values present', () => {
    expect(
      toolSections({ input: { q: 1 }, output: null, error: 'boom' }).map((s) => s.label),
    ).toEqual(['Input', 'Error']);
    expect(toolSections({ input: null, output: '', error: null }).map((s) => s.label)).toEqual([
      'Output',
    ]);
  });
});
