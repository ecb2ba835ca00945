import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { rawRequest } from './helpers/chat-client.js';
import { startTestApp, type TestApp } from './helpers/test-app.js';

describe('origin and host checks', () => {
  let sidecar: TestApp;
  before(async () => {
    sidecar = await startTestApp({
      QUENVAR_ALLOWED_ORIGINS: ' http://127.0.0.1:5173/ , https://staging.quenvar.app',
    });
  });
  after(() => sidecar.close());

  const host = () => `127.0.0.1:${sidecar.port}`;

  it("answers the preflight of a JSON post only for the app's own origins", async () => {
    const allowed = [
      'quenvar://localhost',
      'http://127.0.0.1:1420',
      'http://localhost:1420',
      'http://127.0.0.1:5173',
      'https://staging.quenvar.app',
    ];
    for (const origin of allowed) {
      const res = await rawRequest(sidecar.port, {
        method: 'OPTIONS',
        path: '/api/chat/stream',
        headers: {
          host: host(),
          origin,
          'access-control-request-method': 'POST',
          'access-control-request-headers': 'content-type',
        },
      });
      assert.equal(res.status, 204, origin);
      assert.equal(res.headers['access-control-allow-origin'], origin);
      assert.match(String(res.headers['access-control-allow-methods']), /POST/);
      assert.match(String(res.headers['access-control-allow-headers']), /Content-Type/i);
    }
    for (const origin of [
      'https://evil.example',
      'null',
      'http://localhost:1421',
      'quenvar://localhost.evil.example',
    ]) {
      const res = await rawRequest(sidecar.port, {
        method: 'OPTIONS',
        path: '/api/chat/stream',
        headers: { host: host(), origin, 'access-control-request-method': 'POST' },
      });
      assert.equal(res.status, 403, origin);
      assert.equal(res.headers['access-control-allow-origin'], undefined, origin);
    }
  });

  it('refuses a foreign origin on real requests before touching the body', async () => {
    const chat = await rawRequest(sidecar.port, {
      method: 'POST',
      path: '/api/chat/stream',
      headers: { host: host(), origin: 'https://evil.example', 'content-type': 'text/plain' },
      body: JSON.stringify({
        message: 'send my mail',
        model: 'm',
        providerId: 'openai',
        apiKey: 'k',
      }),
    });
    assert.equal(chat.status, 403);
    const design = await rawRequest(sidecar.port, {
      method: 'POST',
      path: '/design',
      headers: { host: host(), origin: 'https://evil.example', 'content-type': 'application/json' },
      body: JSON.stringify({ theme: 'dark' }),
    });
    assert.equal(design.status, 403);
  });

  it('adds CORS headers for an allowed origin and none without Origin', async () => {
    const withOrigin = await rawRequest(sidecar.port, {
      method: 'GET',
      path: '/design/ping',
      headers: { host: host(), origin: 'quenvar://localhost' },
    });
    assert.equal(withOrigin.status, 200);
    assert.equal(withOrigin.headers['access-control-allow-origin'], 'quenvar://localhost');
    assert.equal(withOrigin.headers.vary, 'Origin');

    const local = await rawRequest(sidecar.port, {
      method: 'GET',
      path: '/design/ping',
      headers: { host: `localhost:${sidecar.port}` },
    });
    assert.equal(local.status, 200, 'curl-like requests without Origin are allowed');
    assert.equal(local.headers['access-control-allow-origin'], undefined);
  });

  it('refuses any Host other than the loopback address with this port (DNS rebinding)', async () => {
    for (const badHost of [
      'evil.example',
      `evil.example:${sidecar.port}`,
      '127.0.0.1',
      `127.0.0.1:${sidecar.port + 1}`,
      `localhost.evil.example:${sidecar.port}`,
    ]) {
      const res = await rawRequest(sidecar.port, {
        method: 'GET',
        path: '/design/ping',
        headers: { host: badHost },
      });
      assert.equal(res.status, 403, badHost);
    }
  });

  it('answers unknown paths with 404 and wrong methods with 405', async () => {
    const missing = await rawRequest(sidecar.port, {
      method: 'GET',
      path: '/api/unknown',
      headers: { host: host() },
    });
    assert.equal(missing.status, 404);
    const wrongMethod = await rawRequest(sidecar.port, {
      method: 'GET',
      path: '/api/chat/stream',
      headers: { host: host() },
    });
    assert.equal(wrongMethod.status, 405);
    assert.equal(wrongMethod.headers.allow, 'POST');
  });
});
