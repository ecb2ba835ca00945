import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, describe, it } from 'node:test';
import { parseEvents, postJson } from './helpers/chat-client.js';
import { startTestApp, type TestApp } from './helpers/test-app.js';

/** Opens /design/events and collects its events until closed. */
function openStream(url: string): Promise<{ events: () => unknown[]; close: () => void }> {
  return new Promise((resolve, reject) => {
    const req = http.get(`${url}/design/events`, (res) => {
      assert.equal(res.statusCode, 200);
      assert.match(String(res.headers['content-type']), /^text\/event-stream/);
      let buffer = '';
      res.setEncoding('utf8');
      res.on('data', (chunk: string) => (buffer += chunk));
      // The first bytes (a comment) arrive as soon as the stream is registered.
      res.once('data', () =>
        resolve({ events: () => parseEvents(buffer), close: () => req.destroy() }),
      );
    });
    req.on('error', reject);
  });
}

describe('design relay', () => {
  let sidecar: TestApp;
  before(async () => {
    sidecar = await startTestApp();
  });
  after(() => sidecar.close());

  it('answers the ping', async () => {
    const res = await fetch(`${sidecar.url}/design/ping`);
    assert.equal(res.status, 200);
  });

  it('delivers each accepted post to every open stream, and stops at close', async () => {
    const first = await openStream(sidecar.url);
    const second = await openStream(sidecar.url);

    const posted = await postJson(`${sidecar.url}/design`, {
      accent: 'rainbow',
      gradient: 'bw',
      theme: 'dark',
      extra: 'dropped',
    });
    assert.equal(posted.status, 200);
    assert.equal(JSON.parse(posted.text).delivered, 2);
    await postJson(`${sidecar.url}/design`, { theme: 'light' });
    await waitFor(() => first.events().length === 2 && second.events().length === 2);

    const expected = [{ accent: 'rainbow', gradient: 'bw', theme: 'dark' }, { theme: 'light' }];
    assert.deepEqual(first.events(), expected);
    assert.deepEqual(second.events(), expected);

    first.close();
    await waitFor(() => sidecar.app.design.subscriberCount === 1);
    await postJson(`${sidecar.url}/design`, { accent: 'bw' });
    await waitFor(() => second.events().length === 3);
    second.close();
  });

  it('refuses posts that carry no design field or a wrong type', async () => {
    for (const body of [{}, { theme: 3 }, { accent: '' }, ['dark'], 'dark']) {
      const res = await postJson(`${sidecar.url}/design`, JSON.stringify(body));
      assert.equal(res.status, 400, JSON.stringify(body));
    }
  });
});

async function waitFor(check: () => boolean, timeoutMs = 2000) {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error('condition not met in time');
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}
