import assert from 'node:assert/strict';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import { after, before, describe, it } from 'node:test';
import { startFakeProvider, type FakeProvider } from 'quenvar-fake-services';
import { postJson } from './helpers/chat-client.js';
import { startTestApp, type TestApp } from './helpers/test-app.js';

const KEY = 'sk-gateway-0123456789';

/** A server answering every path with what `answer` says, recording the paths asked. */
async function plainServer(
  answer: (path: string) => { status: number; body: string; headers?: Record<string, string> },
) {
  const paths: string[] = [];
  const server = http.createServer((req, res) => {
    paths.push(req.url ?? '');
    const reply = answer(req.url ?? '');
    res.writeHead(reply.status, { 'content-type': 'application/json', ...reply.headers });
    res.end(reply.body);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    paths,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

describe('listing the models of a custom provider', () => {
  let sidecar: TestApp;
  let open: FakeProvider;
  let guarded: FakeProvider;
  before(async () => {
    sidecar = await startTestApp();
    open = await startFakeProvider({ models: ['zeta', 'alpha', 'alpha'] });
    guarded = await startFakeProvider({ models: ['gw-model'], apiKey: KEY });
  });
  after(async () => {
    await sidecar.close();
    await open.close();
    await guarded.close();
  });

  const list = (body: unknown) => postJson(`${sidecar.url}/api/providers/models`, body);

  it('lists a server that needs no key without sending one, sorted and without duplicates', async () => {
    const reply = await list({ baseUrl: `${open.url}/` });
    assert.equal(reply.status, 200, reply.text);
    assert.deepEqual(JSON.parse(reply.text), { models: ['alpha', 'zeta'] });
    assert.equal(open.listings.at(-1)!.headers.authorization, undefined);
  });

  it("passes on a refusal in the server's own words, never echoing the key", async () => {
    const refused = await list({ baseUrl: guarded.url });
    assert.equal(refused.status, 502);
    assert.deepEqual(JSON.parse(refused.text), {
      error: 'The server refused to list its models (401 Unauthorized): Incorrect API key provided',
    });
    const listed = await list({ baseUrl: guarded.url, apiKey: KEY, authType: 'bearer' });
    assert.deepEqual(JSON.parse(listed.text), { models: ['gw-model'] });
    assert.ok(!sidecar.logger.lines.some((line) => line.includes(KEY)), 'the key is never logged');
  });

  it("sends the key where the auth type says, and falls back to Ollama's own listing", async () => {
    const ollama = await plainServer((path) =>
      path.startsWith('/api/tags')
        ? { status: 200, body: JSON.stringify({ models: [{ name: 'llama3.1:8b' }] }) }
        : { status: 404, body: '404 page not found' },
    );
    try {
      const reply = await list({
        baseUrl: `${ollama.url}/v1`,
        apiKey: KEY,
        authType: 'query',
        authParam: 'key',
      });
      assert.deepEqual(JSON.parse(reply.text), { models: ['llama3.1:8b'] });
      assert.deepEqual(ollama.paths, [`/v1/models?key=${KEY}`, `/api/tags?key=${KEY}`]);
    } finally {
      await ollama.close();
    }
  });

  it('says plainly when nothing answers, and refuses what is not a server address', async () => {
    const gone = await plainServer(() => ({ status: 200, body: '{}' }));
    await gone.close();
    const unreachable = await list({ baseUrl: `${gone.url}/v1` });
    assert.equal(unreachable.status, 502);
    assert.match(
      JSON.parse(unreachable.text).error,
      /^Could not reach http:\/\/127\.0\.0\.1:\d+\/v1\/models: .*ECONNREFUSED.*Check the address/,
    );
    const notHttp = await list({ baseUrl: 'file:///etc/passwd' });
    assert.equal(notHttp.status, 502);
    assert.match(JSON.parse(notHttp.text).error, /must use http or https/);
  });

  it('does not follow a redirect to another address', async () => {
    const redirecting = await plainServer((path) => ({
      status: 302,
      body: '',
      headers: { location: `/elsewhere${path}` },
    }));
    try {
      const reply = await list({ baseUrl: redirecting.url });
      assert.equal(reply.status, 502);
      assert.equal(redirecting.paths.length, 1);
    } finally {
      await redirecting.close();
    }
  });
});

describe('transcribing at a custom server', () => {
  let sidecar: TestApp;
  before(async () => {
    sidecar = await startTestApp();
  });
  after(() => sidecar.close());

  it('posts the WAV and model to <base>/audio/transcriptions, and passes on a refusal', async () => {
    const bodies: string[] = [];
    const whisper = http.createServer((req, res) => {
      let body = '';
      req.setEncoding('latin1');
      req.on('data', (chunk: string) => (body += chunk));
      req.on('end', () => {
        bodies.push(`${req.url} ${req.headers.authorization ?? '-'} ${body}`);
        const refuse = body.includes('name="model"\r\n\r\nunknown-model');
        res.writeHead(refuse ? 404 : 200, { 'content-type': 'application/json' });
        res.end(
          JSON.stringify(refuse ? { error: 'model unknown-model not found' } : { text: ' hello ' }),
        );
      });
    });
    await new Promise<void>((resolve) => whisper.listen(0, '127.0.0.1', resolve));
    const base = `http://127.0.0.1:${(whisper.address() as AddressInfo).port}/v1`;
    const audio = Buffer.from('RIFF fake wav bytes').toString('base64');
    try {
      const heard = await postJson(`${sidecar.url}/api/transcribe`, {
        baseUrl: base,
        model: 'whisper-small',
        audio,
      });
      assert.deepEqual(JSON.parse(heard.text), { text: 'hello' });
      assert.match(bodies[0]!, /^\/v1\/audio\/transcriptions - /);
      assert.ok(bodies[0]!.includes('RIFF fake wav bytes'), 'the audio is sent as it is');
      assert.ok(bodies[0]!.includes('name="model"\r\n\r\nwhisper-small'));

      const refused = await postJson(`${sidecar.url}/api/transcribe`, {
        baseUrl: base,
        model: 'unknown-model',
        audio,
        apiKey: KEY,
      });
      assert.equal(refused.status, 502);
      assert.deepEqual(JSON.parse(refused.text), {
        error:
          'The transcription server refused the audio (404 Not Found): model unknown-model not found',
      });
      assert.match(bodies[1]!, new RegExp(`^/v1/audio/transcriptions Bearer ${KEY} `));
    } finally {
      await new Promise<void>((resolve) => whisper.close(() => resolve()));
    }
  });
});
