import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { By, Key } from 'selenium-webdriver';

import { startFakeGoogle, startFakeProvider } from '../../testing/fake-services/index.js';
import { cleanUp, launchApp, sleep, waitUntil } from '../harness.mjs';
import { OPENAI_TEST_SETTINGS } from '../overlayPage.mjs';

// A tool that changes something outside waits for the user, end to end: the
// fake model asks for gmail_send, the overlay shows "Allow"/"Deny", and the
// fake Gmail server sees a message only after "Allow".

const MAIL = {
  to: ['bob@example.com'],
  subject: 'Minutes',
  body: 'Attached are the minutes.',
};

/** A model that asks to send the mail, then answers with what the tool returned. */
const startProvider = () =>
  startFakeProvider({
    respond: ({ body }) => {
      const last = body.messages.at(-1);
      if (last?.role !== 'tool') {
        return { toolCalls: [{ id: 'call_send', name: 'gmail_send', args: MAIL }] };
      }
      const result = typeof last.content === 'string' ? last.content : JSON.stringify(last.content);
      return { text: [result.includes('declined') ? 'Not sent.' : 'Sent it.'] };
    },
  });

describe('a tool that sends mail waits for the user', { timeout: 120_000 }, () => {
  let google;
  let provider;
  let credentials;
  let app;
  let session;

  const findAll = (css) => session.findElements(By.css(css));
  /** The messages Gmail was asked to send. */
  const sent = () =>
    google.callsTo('POST', '/gmail/v1/users/me/messages/send').map((call) => JSON.parse(call.body));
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
    credentials = await google.writeCredentialsDir({
      scopes: ['https://www.googleapis.com/auth/gmail.modify'],
    });
    app = await launchApp({
      env: {
        OPENAI_BASE_URL: provider.url,
        GOOGLE_MCP_CREDENTIALS_DIR: credentials.dir,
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

  after(() => cleanUp(app?.quit, provider?.close, google?.close, credentials?.remove));

  test('"Deny" sends nothing and the model hears the user declined', async () => {
    await ask('Send Bob the minutes');
    const deny = await confirmButton('Deny');
    const [request] = await findAll('.tool-confirm');
    assert.match(await request.getText(), /Quenvar wants to run gmail_send[\s\S]*bob@example\.com/);
    await sleep(500);
    assert.equal(sent().length, 0, 'nothing is sent while the question stands');
    await deny.click();
    await answer('Not sent.');
    assert.equal(sent().length, 0);
    assert.match(
      JSON.stringify(provider.requests.at(-1).body.messages.at(-1)),
      /The user declined\./,
    );
    await session.actions().sendKeys(Key.ESCAPE).perform();
  });

  test('"Allow" sends the mail once', async () => {
    await ask('Send Bob the minutes now');
    await (await confirmButton('Allow')).click();
    await answer('Sent it.');
    assert.equal(sent().length, 1);
    const raw = Buffer.from(sent()[0].raw, 'base64url').toString();
    assert.match(raw, /To: bob@example\.com/);
    assert.match(raw, /Subject: Minutes/);
  });
});
