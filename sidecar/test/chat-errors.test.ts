import assert from 'node:assert/strict';
import http from 'node:http';
import net from 'node:net';
import { after, before, describe, it } from 'node:test';
import { startFakeProvider, type WireFormat } from 'quenvar-fake-services';
import { parseEvents, postJson } from './helpers/chat-client.js';
import { startTestApp, type TestApp } from './helpers/test-app.js';

const KEY = 'sk-live-SECRET-abcdef0123456789';

describe('provider errors become "error" events', () => {
  const cases: {
    name: string;
    providerId: string;
    format: WireFormat;
    env: (o: string) => Record<string, string>;
    status: number;
    body: unknown;
    expect: RegExp[];
  }[] = [
    {
      name: 'OpenAI 401 with an echo of the key',
      providerId: 'openai',
      format: 'openai',
      env: (o) => ({ OPENAI_BASE_URL: `${o}/v1` }),
      status: 401,
      body: {
        error: {
          message: `Incorrect API key provided: ${KEY}.`,
          type: 'invalid_request_error',
          code: 'invalid_api_key',
        },
      },
      expect: [
        /OpenAI rejected the request \(401\)/,
        /Incorrect API key provided/,
        /Check the API key/,
      ],
    },
    {
      name: 'OpenAI 404 model',
      providerId: 'openai',
      format: 'openai',
      env: (o) => ({ OPENAI_BASE_URL: `${o}/v1` }),
      status: 404,
      body: {
        error: {
          message: 'The model `gpt-9` does not exist or you do not have access to it.',
          type: 'invalid_request_error',
          code: 'model_not_found',
        },
      },
      expect: [/404/, /The model `gpt-9` does not exist/, /Check that the model "gpt-9"/],
    },
    {
      name: 'OpenAI 429',
      providerId: 'openai',
      format: 'openai',
      env: (o) => ({ OPENAI_BASE_URL: `${o}/v1` }),
      status: 429,
      body: {
        error: {
          message: 'Rate limit reached for gpt-9 on requests per min.',
          type: 'requests',
          code: 'rate_limit_exceeded',
        },
      },
      expect: [/429/, /Rate limit reached for gpt-9/, /try again/],
    },
    {
      name: 'Anthropic 401',
      providerId: 'claude',
      format: 'anthropic',
      env: (o) => ({ ANTHROPIC_BASE_URL: o }),
      status: 401,
      body: {
        type: 'error',
        error: { type: 'authentication_error', message: 'invalid x-api-key' },
      },
      expect: [/Claude \(Anthropic\) rejected the request \(401\): invalid x-api-key/],
    },
    {
      name: 'Gemini 404 model',
      providerId: 'gemini',
      format: 'gemini',
      env: (o) => ({ GOOGLE_GEMINI_BASE_URL: o }),
      status: 404,
      body: {
        error: {
          code: 404,
          message: 'models/gpt-9 is not found for API version v1beta.',
          status: 'NOT_FOUND',
        },
      },
      expect: [/Gemini \(Google\) returned 404: models\/gpt-9 is not found/],
    },
  ];

  for (const testCase of cases) {
    it(testCase.name, async () => {
      const fake = await startFakeProvider({ format: testCase.format });
      const sidecar = await startTestApp(testCase.env(fake.origin));
      try {
        fake.reply({ status: testCase.status, body: testCase.body });
        const reply = await postJson(`${sidecar.url}/api/chat/stream`, {
          message: 'hi',
          apiKey: KEY,
          model: 'gpt-9',
          providerId: testCase.providerId,
        });
        assert.equal(reply.status, 200);
        assert.equal(reply.events.length, 1, reply.text);
        const [event] = reply.events;
        assert.equal(event!.type, 'error');
        for (const pattern of testCase.expect) assert.match(event!.error, pattern);
        assert.equal(fake.requests.length, 1, 'errors are reported, not retried');
        assert.ok(!reply.text.includes(KEY), 'the key never travels back');
        assert.ok(!sidecar.logger.lines.join('\n').includes(KEY), 'the key is never logged');
      } finally {
        await sidecar.close();
        await fake.close();
      }
    });
  }

  it('a provider that cannot be reached', async () => {
    const port = await closedPort();
    const sidecar = await startTestApp({ OPENAI_BASE_URL: `http://127.0.0.1:${port}/v1` });
    try {
      const reply = await postJson(`${sidecar.url}/api/chat/stream`, {
        message: 'hi',
        apiKey: KEY,
        model: 'm',
        providerId: 'openai',
      });
      assert.equal(reply.events.length, 1);
      assert.match(
        reply.events[0]!.error,
        new RegExp(`Could not reach OpenAI at http://127.0.0.1:${port}/v1: connection refused`),
      );
    } finally {
      await sidecar.close();
    }
  });
});

describe('request problems', () => {
  let sidecar: TestApp;
  before(async () => {
    sidecar = await startTestApp();
  });
  after(() => sidecar.close());

  it('a missing key or base address is an "error" event naming what to configure', async () => {
    const cases = [
      { body: { providerId: 'openai' }, expect: 'No API key configured for OpenAI' },
      {
        body: { providerId: 'claude', apiKey: '   ' },
        expect: 'No API key configured for Claude (Anthropic)',
      },
      { body: { providerId: 'grok' }, expect: 'No API key configured for Grok (xAI)' },
      { body: { providerId: 'gemini' }, expect: 'No API key configured for Gemini (Google)' },
      {
        body: { providerId: 'custom', apiKey: 'k' },
        expect: 'No base URL configured for custom provider "custom"',
      },
      {
        body: { providerId: 'lab', baseUrl: 'file:///etc/passwd' },
        expect: 'must use http or https',
      },
    ];
    for (const { body, expect } of cases) {
      const reply = await postJson(`${sidecar.url}/api/chat/stream`, {
        message: 'hi',
        model: 'm',
        ...body,
      });
      assert.equal(reply.status, 200);
      assert.equal(reply.events.length, 1);
      assert.equal(reply.events[0]!.type, 'error');
      assert.ok(
        reply.events[0]!.error.includes(expect),
        `${JSON.stringify(body)} → ${reply.events[0]!.error}`,
      );
    }
  });

  it('a malformed body is HTTP 400 with a JSON error', async () => {
    const bodies: [string, unknown][] = [
      ['not JSON', '{"message": "hi"'],
      ['an array', [1, 2]],
      ['no message', { model: 'm', providerId: 'openai' }],
      ['empty model', { message: 'hi', model: '', providerId: 'openai' }],
      ['numeric providerId', { message: 'hi', model: 'm', providerId: 7 }],
      [
        'fileContext of numbers',
        { message: 'hi', model: 'm', providerId: 'openai', fileContext: [1] },
      ],
      [
        'attachment that is not Base64',
        {
          message: 'hi',
          model: 'm',
          providerId: 'openai',
          attachments: [{ name: 'a.png', type: 'image/png', base64: 'not base64!' }],
        },
      ],
      [
        'attachment without a type',
        {
          message: 'hi',
          model: 'm',
          providerId: 'openai',
          attachments: [{ name: 'a.png', base64: 'AAAA' }],
        },
      ],
    ];
    for (const [name, body] of bodies) {
      const reply = await postJson(`${sidecar.url}/api/chat/stream`, body);
      assert.equal(reply.status, 400, name);
      assert.match(String(reply.headers['content-type']), /application\/json/, name);
      assert.equal(typeof JSON.parse(reply.text).error, 'string', name);
    }
    const wrongType = await fetch(`${sidecar.url}/api/chat/stream`, {
      method: 'POST',
      body: 'message=hi',
    });
    assert.equal(wrongType.status, 415);
  });
});

describe('images the model cannot take', () => {
  const image = { name: 'chart.png', type: 'image/png', base64: 'iVBORw0KGgo=' };
  const cases: { name: string; status: number; message: string; custom?: boolean }[] = [
    {
      name: 'OpenAI text-only model',
      status: 400,
      message: 'Invalid content type. image_url is only supported by certain models.',
    },
    {
      name: 'local server without a vision projector',
      status: 500,
      message: 'image input is not supported - hint: you may need to provide the mmproj',
      custom: true,
    },
  ];
  for (const testCase of cases) {
    it(`${testCase.name}: an "error" event says the image was refused`, async () => {
      const fake = await startFakeProvider();
      const sidecar = await startTestApp({ OPENAI_BASE_URL: `${fake.origin}/v1` });
      try {
        fake.reply({
          status: testCase.status,
          body: { error: { message: testCase.message } },
        });
        const reply = await postJson(`${sidecar.url}/api/chat/stream`, {
          message: 'What does the chart show?',
          apiKey: KEY,
          model: 'text-only',
          providerId: testCase.custom ? 'lab' : 'openai',
          ...(testCase.custom ? { baseUrl: `${fake.origin}/v1` } : {}),
          attachments: [image],
        });
        assert.equal(reply.events.length, 1, reply.text);
        assert.match(
          reply.events[0]!.error,
          /did not accept the attached image with model "text-only", so the question was not answered/,
        );
        assert.ok(reply.events[0]!.error.includes(testCase.message));
        assert.match(reply.events[0]!.error, /Choose a model that accepts images/);
        assert.equal(fake.requests.length, 1, 'not asked again without the image');
      } finally {
        await sidecar.close();
        await fake.close();
      }
    });
  }

  it('a file that is not an image is refused before the provider is asked', async () => {
    const fake = await startFakeProvider();
    const sidecar = await startTestApp({ OPENAI_BASE_URL: `${fake.origin}/v1` });
    try {
      const reply = await postJson(`${sidecar.url}/api/chat/stream`, {
        message: 'Summarise this',
        apiKey: KEY,
        model: 'm',
        providerId: 'openai',
        attachments: [image, { name: 'report.pdf', type: 'application/pdf', base64: 'JVBERi0=' }],
      });
      assert.equal(reply.events.length, 1);
      assert.match(
        reply.events[0]!.error,
        /Only images can be attached.*"report\.pdf" \(application\/pdf\)/,
      );
      assert.equal(fake.requests.length, 0);
    } finally {
      await sidecar.close();
      await fake.close();
    }
  });
});

describe('client abort', () => {
  it('closing the chat connection aborts the provider request', async () => {
    const fake = await startFakeProvider();
    const sidecar = await startTestApp({ OPENAI_BASE_URL: `${fake.origin}/v1` });
    try {
      // Held after its first piece, the answer is still streaming when the client leaves.
      fake.hold();
      fake.reply({ text: ['first piece'] });
      const firstEvent = await new Promise<string>((resolve, reject) => {
        const req = http.request(
          `${sidecar.url}/api/chat/stream`,
          { method: 'POST', headers: { 'content-type': 'application/json' } },
          (res) => {
            res.setEncoding('utf8');
            let buffer = '';
            res.on('data', (chunk: string) => {
              buffer += chunk;
              const events = parseEvents(buffer);
              if (events.length > 0) {
                req.destroy();
                resolve(events[0]!.content);
              }
            });
          },
        );
        req.on('error', () => undefined);
        req.end(
          JSON.stringify({ message: 'long answer', apiKey: KEY, model: 'm', providerId: 'openai' }),
        );
        setTimeout(() => reject(new Error('no token arrived')), 5000).unref();
      });
      assert.equal(firstEvent, 'first piece');

      const upstream = fake.requests[0]!;
      const closedInTime = await Promise.race([
        upstream.closed.then(() => true),
        sleep(3000, false),
      ]);
      assert.ok(closedInTime, 'the provider request was closed after the client left');
      await waitFor(() =>
        sidecar.logger.lines.some(
          (line) => line.includes('POST /api/chat/stream 200') && line.includes('client closed'),
        ),
      );
    } finally {
      await sidecar.close();
      await fake.close();
    }
  });
});

/** Resolves with the value after ms, without keeping the test process alive. */
function sleep<T = void>(ms: number, value?: T): Promise<T> {
  return new Promise((resolve) => setTimeout(() => resolve(value as T), ms).unref());
}

async function waitFor(check: () => boolean, timeoutMs = 2000) {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error('condition not met in time');
    await sleep(10);
  }
}

/** A loopback port with nothing listening on it. */
async function closedPort(): Promise<number> {
  const server = net.createServer();
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = (server.address() as net.AddressInfo).port;
  await new Promise<void>((resolve) => server.close(() => resolve()));
  return port;
}
