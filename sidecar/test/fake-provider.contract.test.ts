import { createAnthropic } from '@ai-sdk/anthropic';
import { createGoogleGenerativeAI } from '@ai-sdk/google';
import { createOpenAI } from '@ai-sdk/openai';
import { createOpenAICompatible } from '@ai-sdk/openai-compatible';
import { createXai } from '@ai-sdk/xai';
import { APICallError, streamText, tool, type LanguageModel } from 'ai';
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import {
  startFakeProvider,
  type FakeProvider,
  type FakeProviderOptions,
  type WireFormat,
} from 'quenvar-fake-services';
import { z } from 'zod';

// The sidecar's tests, the end-to-end tests and the benchmarks all stand in
// for the model providers with one scripted fake. These run the provider
// packages the sidecar uses against it, so a fake that streams something the
// real parsers read differently (or not at all) fails here, not as a puzzling
// failure in a test of the sidecar.

interface ClientCase {
  name: string;
  format: WireFormat;
  model: (url: string) => LanguageModel;
  /** A refusal as this provider words it. */
  errorBody: (message: string) => unknown;
}

const openAiError = (message: string) => ({
  error: { message, type: 'requests', code: 'rate_limit_exceeded' },
});

const clients: ClientCase[] = [
  {
    name: 'OpenAI chat completions',
    format: 'openai',
    model: (url) => createOpenAI({ apiKey: 'k', baseURL: url }).chat('gpt-test'),
    errorBody: openAiError,
  },
  {
    name: 'xAI',
    format: 'xai',
    model: (url) => createXai({ apiKey: 'k', baseURL: url }).chat('grok-test'),
    errorBody: (message) => ({ code: 'rate_limited', error: message }),
  },
  {
    name: 'OpenAI-compatible',
    format: 'openai',
    model: (url) =>
      createOpenAICompatible({ name: 'local', baseURL: url, includeUsage: true }).chatModel(
        'local-test',
      ),
    errorBody: openAiError,
  },
  {
    name: 'Anthropic messages',
    format: 'anthropic',
    model: (url) => createAnthropic({ apiKey: 'k', baseURL: url })('claude-test'),
    errorBody: (message) => ({ type: 'error', error: { type: 'rate_limit_error', message } }),
  },
  {
    name: 'Gemini',
    format: 'gemini',
    model: (url) => createGoogleGenerativeAI({ apiKey: 'k', baseURL: url })('gemini-test'),
    errorBody: (message) => ({ error: { code: 429, message, status: 'RESOURCE_EXHAUSTED' } }),
  },
];

const tools = {
  lookup: tool({ inputSchema: z.object({ city: z.string(), days: z.number().optional() }) }),
};

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

describe('the fake provider, through the provider packages', () => {
  for (const client of clients) {
    describe(client.name, () => {
      let fake: FakeProvider;
      before(async () => {
        fake = await startFakeProvider({ format: client.format });
      });
      after(() => fake.close());
      beforeEach(() => {
        fake.requests.length = 0;
      });

      const ask = (prompt: string) =>
        streamText({
          model: client.model(fake.url),
          prompt,
          tools,
          maxRetries: 0,
          onError: () => undefined,
        });

      it('streams the text pieces in order, with the scripted usage, and records the request', async () => {
        fake.reply({
          text: ['Hel', 'lo, ', 'world'],
          usage: { inputTokens: 12, outputTokens: 34 },
        });
        const result = ask('Say hello');

        const pieces: string[] = [];
        for await (const piece of result.textStream) pieces.push(piece);
        assert.deepEqual(pieces, ['Hel', 'lo, ', 'world']);
        assert.equal(await result.finishReason, 'stop');
        const usage = await result.totalUsage;
        assert.equal(usage.inputTokens, 12);
        assert.equal(usage.outputTokens, 34);

        assert.equal(fake.requests.length, 1);
        assert.equal(fake.requests[0]!.method, 'POST');
        assert.ok(JSON.stringify(fake.requests[0]!.body).includes('Say hello'));
      });

      it('streams text, then tool calls with their arguments', async () => {
        fake.reply({
          text: ['Checking. '],
          toolCalls: [
            { id: 'call_1', name: 'lookup', args: { city: 'Paris', days: 2 } },
            { id: 'call_2', name: 'lookup', args: { city: 'Oslo' } },
          ],
        });
        const result = ask('Weather?');

        assert.equal(await result.text, 'Checking. ');
        assert.equal(await result.finishReason, 'tool-calls');
        const calls = await result.toolCalls;
        assert.deepEqual(
          calls.map((call) => [call.toolName, call.input]),
          [
            ['lookup', { city: 'Paris', days: 2 }],
            ['lookup', { city: 'Oslo' }],
          ],
        );
        if (client.format !== 'gemini') {
          assert.deepEqual(
            calls.map((call) => call.toolCallId),
            ['call_1', 'call_2'],
          );
        }
      });

      it('an error reply is an API call error with its status and message', async () => {
        fake.reply({ status: 429, body: client.errorBody('Slow down, please.') });
        const result = ask('hi');

        const errors: unknown[] = [];
        for await (const part of result.fullStream) {
          if (part.type === 'error') errors.push(part.error);
        }
        assert.equal(errors.length, 1);
        const [error] = errors;
        assert.ok(APICallError.isInstance(error), String(error));
        assert.equal(error.statusCode, 429);
        assert.match(error.message, /Slow down, please\./);
        assert.equal(fake.requests.length, 1);
      });

      it('a held stream stops after its first piece until released', async () => {
        fake.hold();
        fake.reply({ text: ['first', ' then the rest'] });
        const result = ask('hi');

        const pieces: string[] = [];
        const read = (async () => {
          for await (const piece of result.textStream) pieces.push(piece);
        })();
        while (pieces.length === 0) await sleep(5);
        await sleep(100);
        assert.deepEqual(pieces, ['first']);
        fake.release();
        await read;
        assert.deepEqual(pieces, ['first', ' then the rest']);
      });
    });
  }
});

describe('the fake provider beyond its script', () => {
  let fake: FakeProvider;
  before(async () => {
    fake = await startFakeProvider({
      models: ['gpt-b', 'gpt-a'],
      apiKey: 'sk-good',
      respond: (request) => ({ text: [`answered ${request.body.messages.length} messages`] }),
    });
  });
  after(() => fake.close());

  it('answers from the script first, then from `respond`', async () => {
    fake.reply({ text: ['scripted'] });
    const model = createOpenAI({ apiKey: 'k', baseURL: fake.url }).chat('gpt-test');
    const first = streamText({ model, prompt: 'hi', maxRetries: 0 });
    assert.equal(await first.text, 'scripted');
    const second = streamText({ model, prompt: 'hi again', maxRetries: 0 });
    assert.equal(await second.text, 'answered 1 messages');
  });

  it('lists its models for the accepted key only, recorded apart from the model turns', async () => {
    const asked = fake.requests.length;
    const list = (key: string) =>
      fetch(`${fake.url}/models`, { headers: { authorization: `Bearer ${key}` } });

    const listed = await list('sk-good');
    assert.equal(listed.status, 200);
    assert.deepEqual(
      ((await listed.json()) as { data: { id: string }[] }).data.map((model) => model.id),
      ['gpt-b', 'gpt-a'],
    );
    assert.equal((await list('sk-wrong')).status, 401);
    assert.deepEqual(
      fake.listings.map((listing) => listing.headers.authorization),
      ['Bearer sk-good', 'Bearer sk-wrong'],
    );
    assert.equal(fake.requests.length, asked);
  });

  it('a request it cannot answer is a 500 that says why', async () => {
    const cases: [string, FakeProviderOptions, RegExp][] = [
      ['nothing left to reply', {}, /no scripted reply left/],
      [
        '`respond` throws',
        {
          respond: () => {
            throw new Error('no answer for this');
          },
        },
        /fake service failed: Error: no answer for this/,
      ],
    ];
    for (const [name, options, reason] of cases) {
      const bare = await startFakeProvider(options);
      try {
        const reply = await fetch(`${bare.url}/chat/completions`, { method: 'POST', body: '{}' });
        assert.equal(reply.status, 500, name);
        assert.match(await reply.text(), reason, name);
      } finally {
        await bare.close();
      }
    }
  });
});
