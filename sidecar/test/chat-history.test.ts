import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { startFakeProvider, type FakeProvider } from 'quenvar-fake-services';
import { fitHistory, type HistoryEntry } from '../src/chat/prompt.js';
import { postJson } from './helpers/chat-client.js';
import { startTestApp, type TestApp } from './helpers/test-app.js';

const user = (content: string): HistoryEntry => ({ role: 'user', content });
const assistant = (content: string): HistoryEntry => ({ role: 'assistant', content });

describe('earlier messages sent with a follow-up', () => {
  let fake: FakeProvider;
  let sidecar: TestApp;
  before(async () => {
    fake = await startFakeProvider();
    // 35 characters: room for the last three 10-character messages below, not four.
    sidecar = await startTestApp({
      OPENAI_BASE_URL: `${fake.origin}/v1`,
      QUENVAR_HISTORY_BUDGET_CHARS: '35',
    });
  });
  after(async () => {
    await sidecar.close();
    await fake.close();
  });

  async function sent(extra: Record<string, unknown>) {
    fake.reply({ text: ['ok'] });
    const reply = await postJson(`${sidecar.url}/api/chat/stream`, {
      message: 'And on Friday?',
      systemPrompt: 'Be brief.',
      apiKey: 'k-123456',
      model: 'm',
      providerId: 'openai',
      ...extra,
    });
    assert.equal(reply.status, 200, reply.text);
    assert.deepEqual(reply.events, [{ type: 'token', content: 'ok' }]);
    return fake.requests.at(-1)!.body.messages as { role: string; content: string }[];
  }

  it('within the budget: the conversation in order, then the question with its context', async () => {
    const messages = await sent({
      history: [user('Weather Monday?'), assistant('Sunny.')],
      fileContext: ['Trip plan: Paris'],
    });
    assert.deepEqual(
      messages.map((m) => [
        m.role,
        m.role === 'user' && m.content.includes('Trip') ? '…' : m.content,
      ]),
      [
        ['system', 'Be brief.'],
        ['user', 'Weather Monday?'],
        ['assistant', 'Sunny.'],
        ['user', '…'],
      ],
    );
    assert.match(messages.at(-1)!.content, /Trip plan: Paris[\s\S]*Question:\nAnd on Friday\?$/);
  });

  it('over the budget: the oldest go first, the question and context never', async () => {
    const longContext = 'x'.repeat(500);
    const messages = await sent({
      history: [
        user('u1 .......'),
        assistant('a1 .......'),
        user('u2 .......'),
        assistant('a2 .......'),
        user('u3 .......'),
        assistant('a3 .......'),
      ],
      fileContext: [longContext],
    });
    // a2, u3, a3 fit; a2 would open the conversation with the assistant, so it goes too.
    assert.deepEqual(
      messages.slice(1, -1).map((m) => m.content),
      ['u3 .......', 'a3 .......'],
    );
    assert.ok(messages.at(-1)!.content.includes(longContext));
  });

  it('a malformed history is HTTP 400 naming the field', async () => {
    const bad: [unknown, RegExp][] = [
      ['hello', /history/],
      [[{ role: 'system', content: 'x' }], /history\.0\.role/],
      [[{ role: 'user' }], /history\.0\.content/],
      [[user('ok'), { role: 'assistant', content: 5 }], /history\.1\.content/],
    ];
    for (const [history, pattern] of bad) {
      const reply = await postJson(`${sidecar.url}/api/chat/stream`, {
        message: 'hi',
        model: 'm',
        providerId: 'openai',
        history,
      });
      assert.equal(reply.status, 400, JSON.stringify(history));
      assert.match(JSON.parse(reply.text).error, pattern);
    }
  });
});

describe('fitting the history to its budget', () => {
  it('keeps a suffix of whole messages that starts with the user', () => {
    const history = [user('aaaa'), assistant('bbbb'), user('   '), user('cccc'), assistant('dddd')];
    const cases: [number, string[]][] = [
      [100, ['aaaa', 'bbbb', 'cccc', 'dddd']],
      [12, ['cccc', 'dddd']], // bbbb fits but would lead with the assistant
      [7, []], // dddd alone fits but is an answer without its question
      [0, []],
    ];
    for (const [budget, expected] of cases) {
      assert.deepEqual(
        fitHistory(history, budget).map((m) => m.content),
        expected,
        `budget ${budget}`,
      );
    }
  });
});
