import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { startFakeProvider, type FakeProvider, type WireFormat } from 'quenvar-fake-services';
import { answerText, postJson } from './helpers/chat-client.js';
import { startTestApp } from './helpers/test-app.js';

const formats: {
  providerId: string;
  format: WireFormat;
  env: (o: string) => Record<string, string>;
}[] = [
  { providerId: 'openai', format: 'openai', env: (o) => ({ OPENAI_BASE_URL: `${o}/v1` }) },
  { providerId: 'claude', format: 'anthropic', env: (o) => ({ ANTHROPIC_BASE_URL: o }) },
  { providerId: 'gemini', format: 'gemini', env: (o) => ({ GOOGLE_GEMINI_BASE_URL: o }) },
];

async function withProvider(
  testCase: (typeof formats)[number],
  body: (
    fake: FakeProvider,
    chat: (message: string) => ReturnType<typeof postJson>,
  ) => Promise<void>,
) {
  const fake = await startFakeProvider({ format: testCase.format });
  const sidecar = await startTestApp(testCase.env(fake.origin));
  const chat = (message: string) =>
    postJson(`${sidecar.url}/api/chat/stream`, {
      message,
      apiKey: 'test-key-123',
      model: 'test-model',
      providerId: testCase.providerId,
    });
  try {
    await body(fake, chat);
  } finally {
    await sidecar.close();
    await fake.close();
  }
}

describe('tool call round trip', () => {
  for (const testCase of formats) {
    it(`${testCase.providerId}: runs the tool, reports it, and sends the result back to the model`, async () => {
      await withProvider(testCase, async (fake, chat) => {
        fake.reply({
          toolCalls: [{ id: 'call_1', name: 'get_current_time', args: { timeZone: 'Asia/Tokyo' } }],
        });
        fake.reply({ text: ['It is ', 'evening in Tokyo.'] });

        const reply = await chat('What time is it in Tokyo?');

        assert.deepEqual(
          reply.events.map((e) => e.type),
          ['tool_start', 'tool_end', 'token', 'token'],
          reply.text,
        );
        const [start, end] = reply.events;
        assert.equal(end!.callId, start!.callId, 'both events name the same call');
        assert.equal(start!.tool, 'get_current_time');
        assert.deepEqual(start!.input, { timeZone: 'Asia/Tokyo' });
        assert.equal(end!.tool, 'get_current_time');
        assert.equal(end!.output.timeZone, 'Asia/Tokyo');
        assert.equal(end!.output.utcOffset, '+09:00');
        assert.equal(answerText(reply.events), 'It is evening in Tokyo.');

        assert.equal(fake.requests.length, 2);
        const followUp = JSON.stringify(fake.requests[1]!.body);
        assert.ok(followUp.includes('+09:00'), 'the tool result goes back to the model');
        // The provider sees its own call id on the call and on its result, never the sidecar's.
        assert.ok(!followUp.includes(start!.callId), followUp);
        const echoed = followUp.split('"call_1"').length - 1;
        assert.equal(echoed, testCase.format === 'gemini' ? 0 : 2, followUp);
      });
    });
  }

  it('a failing tool emits "error" and the model still answers', async () => {
    await withProvider(formats[0]!, async (fake, chat) => {
      fake.reply({
        toolCalls: [
          { id: 'call_1', name: 'get_current_time', args: { timeZone: 'Mars/Olympus_Mons' } },
        ],
      });
      fake.reply({ text: ['I could not read that clock.'] });

      const reply = await chat('Time on Mars?');

      assert.deepEqual(
        reply.events.map((e) => e.type),
        ['tool_start', 'error', 'token'],
      );
      assert.match(
        reply.events[1]!.error,
        /get_current_time failed: Unknown time zone "Mars\/Olympus_Mons"/,
      );
      assert.equal(reply.events[1]!.callId, reply.events[0]!.callId, 'the error names its call');
      assert.equal(reply.events[1]!.tool, 'get_current_time');
      const followUp = JSON.stringify(fake.requests[1]!.body);
      assert.ok(followUp.includes('Unknown time zone'), 'the model learns why the tool failed');
    });
  });
});

describe('custom provider that refuses tools', () => {
  it('answers without tools when the server rejects them', async () => {
    const fake = await startFakeProvider();
    const sidecar = await startTestApp();
    try {
      fake.reply({
        status: 400,
        body: { error: { message: 'registry.ollama.ai/library/tiny does not support tools' } },
      });
      fake.reply({ text: ['plain answer'] });
      const reply = await postJson(`${sidecar.url}/api/chat/stream`, {
        message: 'hi',
        model: 'tiny',
        providerId: 'ollama',
        baseUrl: `${fake.origin}/v1`,
      });
      assert.deepEqual(reply.events, [{ type: 'token', content: 'plain answer' }]);
      assert.ok(fake.requests[0]!.body.tools, 'tools were offered first');
      assert.equal(fake.requests[1]!.body.tools, undefined);
      assert.equal(
        fake.requests[1]!.headers.authorization,
        undefined,
        'no key is needed for a local server',
      );
    } finally {
      await sidecar.close();
      await fake.close();
    }
  });
});
