import assert from 'node:assert/strict';
import http from 'node:http';
import net from 'node:net';
import { after, before, describe, it } from 'node:test';
import { postJson, rawRequest } from './helpers/chat-client.js';
import { startTestApp, type TestApp } from './helpers/test-app.js';

const TOKEN = 'tok-3f9a1c7e5b2d4a6c';

/** Opens a raw connection, writes the parts (a number waits that many ms), and reports what came back once it closed. */
function rawConnection(
  port: number,
  parts: (string | number)[],
): Promise<{ reply: string; closedAfterMs: number }> {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const socket = net.connect(port, '127.0.0.1');
    let reply = '';
    let open = true;
    socket.setEncoding('utf8').on('data', (chunk: string) => (reply += chunk));
    socket.on('error', () => undefined);
    socket.on('close', () => {
      open = false;
      resolve({ reply, closedAfterMs: Date.now() - started });
    });
    setTimeout(() => reject(new Error(`still open after 5 s: ${reply}`)), 5000).unref();
    void (async () => {
      for (const part of parts) {
        if (!open) return;
        if (typeof part === 'number') await new Promise((r) => setTimeout(r, part));
        else socket.write(part);
      }
    })();
  });
}

/** Request head for a JSON post of the declared length (or chunked, without one). */
function postHead(port: number, path: string, length?: number): string {
  const size = length === undefined ? 'Transfer-Encoding: chunked' : `Content-Length: ${length}`;
  return `POST ${path} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nContent-Type: application/json\r\n${size}\r\n\r\n`;
}

const statusOf = (reply: string) => Number(/^HTTP\/1\.1 (\d{3})/.exec(reply)?.[1] ?? 0);

describe('access token', () => {
  let sidecar: TestApp;
  before(async () => {
    sidecar = await startTestApp({ QUENVAR_SIDECAR_TOKEN: TOKEN });
  });
  after(() => sidecar.close());

  /** Status of the reply; event streams are closed as soon as their head arrives. */
  function status(method: string, path: string, headers: Record<string, string> = {}) {
    return new Promise<number>((resolve, reject) => {
      const req = http.request(
        { host: '127.0.0.1', port: sidecar.port, method, path, headers },
        (res) => {
          resolve(res.statusCode ?? 0);
          req.destroy();
        },
      );
      req.on('error', reject);
      req.end(method === 'POST' ? '{}' : undefined);
    });
  }

  it('refuses every request without the right token', async () => {
    const json = { 'content-type': 'application/json' };
    const cases: [string, string, Record<string, string>, number][] = [
      ['POST', '/api/chat/stream', json, 403],
      ['POST', '/api/chat/stream', { ...json, 'x-quenvar-token': 'wrong' }, 403],
      ['POST', '/api/chat/stream', { ...json, 'x-quenvar-token': `${TOKEN}x` }, 403],
      ['POST', '/api/chat/stream', { ...json, 'x-quenvar-token': TOKEN.slice(0, -1) }, 403],
      ['POST', '/api/chat/stream', { ...json, 'x-quenvar-token': TOKEN }, 400],
      ['POST', '/api/chat/confirm', json, 403],
      ['POST', '/design', json, 403],
      ['GET', '/design/ping', {}, 403],
      ['GET', '/design/ping', { 'x-quenvar-token': TOKEN }, 200],
      ['GET', '/health', {}, 403],
      ['GET', '/health', { 'x-quenvar-token': TOKEN }, 200],
      ['GET', `/design/ping?token=${TOKEN}`, {}, 403],
      ['GET', '/no-such-path', {}, 403],
      ['GET', '/design/events', {}, 403],
      ['GET', '/design/events?token=wrong', {}, 403],
      ['GET', `/design/events?token=${TOKEN}`, {}, 200],
      ['GET', '/design/events', { 'x-quenvar-token': TOKEN }, 200],
    ];
    for (const [method, path, headers, expected] of cases) {
      const name = `${method} ${path} ${JSON.stringify(headers)}`;
      assert.equal(await status(method, path, headers), expected, name);
    }
    assert.ok(
      !sidecar.logger.lines.some((line) => line.includes(TOKEN)),
      'the token is never logged',
    );
  });

  it('lets the preflight through and allows the header; the refusal is readable by the app', async () => {
    const preflight = await rawRequest(sidecar.port, {
      method: 'OPTIONS',
      path: '/api/chat/stream',
      headers: {
        host: `127.0.0.1:${sidecar.port}`,
        origin: 'quenvar://localhost',
        'access-control-request-method': 'POST',
        'access-control-request-headers': 'content-type, x-quenvar-token',
      },
    });
    assert.equal(preflight.status, 204);
    assert.match(String(preflight.headers['access-control-allow-headers']), /X-Quenvar-Token/i);

    const refused = await rawRequest(sidecar.port, {
      method: 'GET',
      path: '/design/ping',
      headers: { host: `127.0.0.1:${sidecar.port}`, origin: 'quenvar://localhost' },
    });
    assert.equal(refused.status, 403);
    assert.equal(refused.headers['access-control-allow-origin'], 'quenvar://localhost');
    assert.match(JSON.parse(refused.body).error, /access token/);
  });
});

describe('request bodies in flight', () => {
  let sidecar: TestApp;
  before(async () => {
    sidecar = await startTestApp({ QUENVAR_MAX_BODY_BYTES_IN_FLIGHT: '1000' });
  });
  after(() => sidecar.close());

  it('a body declared larger than the budget is refused before it is sent', async () => {
    const { reply } = await rawConnection(sidecar.port, [
      postHead(sidecar.port, '/api/chat/stream', 5000),
    ]);
    assert.equal(statusOf(reply), 413, reply);
    assert.match(reply, /exceeds 1000 bytes/);
  });

  it('bodies arriving together share the budget, and a cut-off one gives its share back', async () => {
    const held = net.connect(sidecar.port, '127.0.0.1');
    held.on('error', () => undefined);
    held.write(`${postHead(sidecar.port, '/api/chat/stream', 800)}{"mess`);
    await new Promise((resolve) => setTimeout(resolve, 100));

    const declared = await rawConnection(sidecar.port, [
      postHead(sidecar.port, '/api/chat/stream', 300),
    ]);
    assert.equal(statusOf(declared.reply), 503, declared.reply);
    assert.match(declared.reply, /try again shortly/);
    const chunk = `${'x'.repeat(300)}`;
    const chunked = await rawConnection(sidecar.port, [
      postHead(sidecar.port, '/api/chat/stream'),
      `${chunk.length.toString(16)}\r\n${chunk}\r\n`,
    ]);
    assert.equal(
      statusOf(chunked.reply),
      503,
      'a body without a declared length counts as it arrives',
    );

    held.destroy();
    await new Promise((resolve) => setTimeout(resolve, 100));
    const after = await rawRequest(sidecar.port, {
      method: 'POST',
      path: '/api/chat/stream',
      headers: { host: `127.0.0.1:${sidecar.port}`, 'content-type': 'application/json' },
      body: JSON.stringify({ message: 'hi' }),
    });
    assert.equal(after.status, 400, 'read and judged once the budget is free');
  });
});

describe('default body limits', () => {
  it('take a question with four 20 MiB images', async () => {
    const sidecar = await startTestApp();
    try {
      const base64 = Buffer.alloc(20 * 1024 * 1024).toString('base64');
      const attachments = [1, 2, 3, 4].map((n) => ({
        name: `${n}.png`,
        type: 'image/png',
        base64,
      }));
      // No key: the request gets past the body and ends before any provider is asked.
      const reply = await postJson(`${sidecar.url}/api/chat/stream`, {
        message: 'Compare these',
        model: 'm',
        providerId: 'openai',
        attachments,
      });
      assert.equal(reply.status, 200, reply.text.slice(0, 200));
      assert.match(reply.events[0]!.error, /No API key configured/);
    } finally {
      await sidecar.close();
    }
  });
});

describe('slow clients', () => {
  let sidecar: TestApp;
  before(async () => {
    sidecar = await startTestApp({}, { headersTimeoutMs: 300, requestTimeoutMs: 600 });
  });
  after(() => sidecar.close());

  it('a connection whose headers never finish is closed', async () => {
    const { reply, closedAfterMs } = await rawConnection(sidecar.port, [
      `POST /api/chat/stream HTTP/1.1\r\nHost: 127.0.0.1:${sidecar.port}\r\n`,
      ...Array.from({ length: 40 }, () => [100, 'X-Drip: 1\r\n']).flat(),
    ]);
    assert.ok(closedAfterMs < 2000, `closed after ${closedAfterMs} ms`);
    assert.ok(reply === '' || statusOf(reply) === 408, reply);
  });

  it('a body that drips in is cut off', async () => {
    const { reply, closedAfterMs } = await rawConnection(sidecar.port, [
      postHead(sidecar.port, '/api/chat/stream', 1000),
      ...Array.from({ length: 40 }, () => [100, '     ']).flat(),
    ]);
    assert.ok(closedAfterMs < 2000, `closed after ${closedAfterMs} ms`);
    assert.ok(reply === '' || statusOf(reply) === 408, reply);
  });
});
