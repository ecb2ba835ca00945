import { answerCost, formatCost, totalCost, transcriptionCost } from './cost';
import { monthToDate } from './monthToDate';
import type { AnswerUsage, PriceTable } from './types';

const table: PriceTable = {
  'gpt-4o': { input: 2.5, cachedInput: 1.25, output: 10 },
  'no-cache-price': { input: 1, output: 2 },
  'only-input': { input: 1 },
  'whisper-1': { perMinute: 0.006 },
};

const usage = (fields: Partial<AnswerUsage>): AnswerUsage => ({
  providerId: 'openai',
  model: 'gpt-4o',
  ...fields,
});

describe('answerCost', () => {
  it.each([
    ['plain input and output', usage({ inputTokens: 1_000_000, outputTokens: 100_000 }), 3.5],
    [
      'cached input at its own price',
      usage({ inputTokens: 1_000_000, outputTokens: 0, cachedTokens: 400_000 }),
      0.6 * 2.5 + 0.4 * 1.25,
    ],
    [
      'cached input at the input price when the table has none for it',
      usage({ model: 'no-cache-price', inputTokens: 1_000_000, outputTokens: 0, cachedTokens: 1 }),
      1,
    ],
    [
      'no more cached than input tokens',
      usage({ inputTokens: 10, outputTokens: 0, cachedTokens: 50 }),
      (10 * 1.25) / 1_000_000,
    ],
    [
      'an unknown model',
      usage({ model: 'gpt-4o-2024-08-06', inputTokens: 1, outputTokens: 1 }),
      null,
    ],
    [
      'a model priced for input only',
      usage({ model: 'only-input', inputTokens: 1, outputTokens: 1 }),
      null,
    ],
    ['a missing output count', usage({ inputTokens: 10 }), null],
    ['no usage at all', undefined, null],
    [
      'a name the table object inherits',
      usage({ model: 'constructor', inputTokens: 1, outputTokens: 1 }),
      null,
    ],
  ])('%s', (_name, given, expected) => {
    const cost = answerCost(given, table);
    if (expected === null) expect(cost).toBeNull();
    else expect(cost).toBeCloseTo(expected, 12);
  });
});

describe('formatCost', () => {
  it.each([
    [null, '—'],
    [0, '$0.00'],
    [12.345, '$12.35'],
    [0.0123, '$0.012'],
    [0.00042, '$0.0004'],
    [0.00001, '<$0.0001'],
  ])('%s reads %s', (cost, text) => expect(formatCost(cost)).toBe(text));
});

it('adds costs only when every part is known', () => {
  expect(totalCost([0.5, 0.25])).toBe(0.75);
  expect(totalCost([0.5, null])).toBeNull();
  expect(totalCost([])).toBe(0);
  expect(transcriptionCost('whisper-1', 90, table)).toBeCloseTo(0.009);
  expect(transcriptionCost('local-whisper', 90, table)).toBeNull();
});

describe('monthToDate', () => {
  const now = new Date(2025, 8, 15, 12).getTime();
  const lastMonth = new Date(2025, 7, 31, 23).getTime();
  const answer = (timestamp: number, fields?: Partial<AnswerUsage>) => ({
    id: `msg_${timestamp}_assistant`,
    role: 'assistant' as const,
    content: 'a',
    timestamp,
    ...(fields ? { usage: usage(fields) } : {}),
  });

  it('counts this month only, and says what it could not price instead of guessing', () => {
    const conversation = {
      id: 'conv_1',
      title: 't',
      createdAt: lastMonth,
      updatedAt: now,
      messages: [
        answer(lastMonth, { inputTokens: 1_000_000, outputTokens: 0 }),
        answer(now - 1000, { inputTokens: 1_000_000, outputTokens: 0 }),
        answer(now - 500, { model: 'my-local-model', inputTokens: 5, outputTokens: 5 }),
        answer(now - 100),
      ],
    };
    const transcriptions = [
      { at: now - 10, seconds: 600, model: 'whisper-1', source: 'meeting' as const },
      { at: now - 20, seconds: 60, model: 'local-whisper', source: 'voice' as const },
      { at: lastMonth, seconds: 6000, model: 'whisper-1', source: 'meeting' as const },
    ];
    const summary = monthToDate([conversation], transcriptions, table, now);
    expect(summary.known).toBeCloseTo(2.5 + 0.06);
    expect(summary).toMatchObject({ answers: 3, unpricedAnswers: 2, unpricedMinutes: 1 });
    expect(summary.transcriptionMinutes).toBeCloseTo(11);
  });
});
