import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { By, Key } from 'selenium-webdriver';

import { cleanUp, chunk, launchApp, sleep, waitUntil } from '../harness.mjs';
import { OPENAI_TEST_SETTINGS } from '../overlayPage.mjs';

// A tool that changes something outside waits for the user, end to end: the
// fake model asks for gmail_send, the overlay shows "Allow"/"Deny", and the
// fake Gmail server sees a message only after "Allow".

const MAIL = {
  to: ['bob@example.com'],
  subject: 'Minutes',
  body: 'Attached are the minutes.',
};

/** Google's token endpoint and Gmail's send, recording what was sent. */
async function startFakeGoogle() {
  const sent = [];
  const server = http.createServer(async (req, res) => {
    let text = '';
    for await (const piece of req) text += piece;
    res.setHeader('content-type', 'application/json');
    if (req.method === 'POST' && req.url === '/token') {
      res.end(
        JSON.stringify({
          access_token: 'fresh',
          expires_in: 3600,
          token_type: 'Bearer',
        }),
      );
    } else if (req.method === 'POST' && req.url.startsWith('/gmail/v1/users/me/messages/send')) {
      sent.push(JSON.parse(text));
      res.end(JSON.stringify({ id: 'm1', threadId: 't1' }));
    } else {
      res.writeHead(404).end('{}');
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    sent,
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

/** A model that asks to send the mail, then answers with what the tool returned. */
async function startProvider() {
  const requests = [];
  const server = http.createServer(async (req, res) => {
    let text = '';
    for await (const piece of req) text += piece;
    const body = JSON.parse(text || '{}');
    requests.push(body);
    const last = body.messages?.at(-1);
    res.writeHead(200, { 'content-type': 'text/event-stream' });
    res.write(chunk({ role: 'assistant', content: '' }));
    if (last?.role !== 'tool') {
      const call = { name: 'gmail_send', arguments: JSON.stringify(MAIL) };
      res.write(
        chunk({
          tool_calls: [{ index: 0, id: 'call_send', type: 'function', function: call }],
        }),
      );
      res.end(chunk({}, 'tool_calls') + 'data: [DONE]\n\n');
      return;
    }
    const result = typeof last.content === 'string' ? last.content : JSON.stringify(last.content);
    res.write(
      chunk({
        content: result.includes('declined') ? 'Not sent.' : 'Sent it.',
      }),
    );
    res.end(chunk({}, 'stop') + 'data: [DONE]\n\n');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    requests,
    url: `http://127.0.0.1:${server.address().port}/v1`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

describe('a tool that sends mail waits for the user', { timeout: 120_000 }, () => {
  let google;
  let provider;
  let credentials;
  let app;
  let session;

  const findAll = (css) => session.findElements(By.css(css));
  const answer = (expected) =>
    waitUntil(
      async () => {
        const [text] = await findAll('[role="dialog"][aria-label="AI Response"] .answer-text');
        return text && (await text.getAttribute('textContent')).includes(expected);
      },
      { what: `the answer "${expected}"`, timeout: 20000 },
    );
  const ask = async (question) => {
    const [box] = await findAll('textarea[placeholder="Ask me anything..."]');
    await box.sendKeys(question, Key.ENTER);
  };
  const confirmButton = (label) =>
    waitUntil(
      async () => {
        for (const button of await findAll('.tool-confirm button'))
          if ((await button.getText()) === label) return button;
        return false;
      },
      { what: `"${label}"`, timeout: 20000 },
    );

  before(async () => {
    google = await startFakeGoogle();
    provider = await startProvider();
    credentials = await mkdtemp(path.join(os.tmpdir(), 'quenvar-creds-'));
    await writeFile(
      path.join(credentials, 'user@example.com.json'),
      JSON.stringify({
        client_id: 'client-id.apps.googleusercontent.com',
        client_secret: 'client-secret',
        refresh_token: 'refresh',
        token: 'stale',
        expiry: '2020-01-01T00:00:00.000000',
        scopes: ['https://www.googleapis.com/auth/gmail.modify'],
        token_uri: `${google.origin}/token`,
      }),
      { mode: 0o600 },
    );
    app = await launchApp({
      env: {
        OPENAI_BASE_URL: provider.url,
        GOOGLE_MCP_CREDENTIALS_DIR: credentials,
        GOOGLE_API_ROOT_URL: google.origin,
      },
    });
    await app.sidecarReady();
    session = app.session;
    await waitUntil(async () => (await findAll('textarea')).length === 1, {
      what: 'the bar',
    });
    const stored = await app.evaluate(
      `localStorage.setItem('settings', arguments[0])`,
      OPENAI_TEST_SETTINGS,
    );
    assert.ok(stored.ok, stored.error);
  });

  after(() =>
    cleanUp(
      app?.quit,
      provider?.close,
      google?.close,
      credentials && (() => rm(credentials, { recursive: true, force: true })),
    ),
  );

  test('"Deny" sends nothing and the model hears the user declined', async () => {
    await ask('Send Bob the minutes');
    const deny = await confirmButton('Deny');
    const [request] = await findAll('.tool-confirm');
    assert.match(await request.getText(), /Quenvar wants to run gmail_send[\s\S]*bob@example\.com/);
    await sleep(500);
    assert.equal(google.sent.length, 0, 'nothing is sent while the question stands');
    await deny.click();
    await answer('Not sent.');
    assert.equal(google.sent.length, 0);
    assert.match(JSON.stringify(provider.requests.at(-1).messages.at(-1)), /The user declined\./);
    await session.actions().sendKeys(Key.ESCAPE).perform();
  });

  test('"Allow" sends the mail once', async () => {
    await ask('Send Bob the minutes now');
    await (await confirmButton('Allow')).click();
    await answer('Sent it.');
    assert.equal(google.sent.length, 1);
    const raw = Buffer.from(google.sent[0].raw, 'base64url').toString();
    assert.match(raw, /To: bob@example\.com/);
    assert.match(raw, /Subject: Minutes/);
  });
});
