import assert from 'node:assert/strict';
import { readFile, readdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { By, Key } from 'selenium-webdriver';

import { startFakeProvider } from '../../testing/fake-services/index.js';
import {
  cleanUp,
  OVERLAY_TITLE,
  launchApp,
  sleep,
  waitFor,
  waitUntil,
  windowGeometry,
} from '../harness.mjs';
import {
  OPENAI_TEST_SETTINGS,
  overlayHeightSettles as heightSettles,
  pageTools,
} from '../overlayPage.mjs';

// The overlay end to end: the real app and the real agent sidecar, with an
// OpenAI-compatible provider faked on loopback.

const ANSWER = [
  '## Paris time\n\n',
  'It is **afternoon** in Paris.\n\n',
  '- first point\n',
  '- second point\n\n',
  '```js\n',
  'console.log("hi");\n',
  '```\n\n',
  '| City | Zone |\n',
  '| --- | --- |\n',
  '| Paris | CET |\n',
];

/**
 * A question about the time first gets a call of the clock tool, then (with
 * the tool's result) the Markdown answer, streamed in pieces.
 */
const startProvider = () =>
  startFakeProvider({
    respond: ({ body }) =>
      body.messages.at(-1)?.role === 'tool'
        ? { text: ANSWER, delayMs: 150 }
        : {
            toolCalls: [
              { id: 'call_time', name: 'get_current_time', args: { timeZone: 'Europe/Paris' } },
            ],
          },
  });

describe('overlay main view', { timeout: 120_000 }, () => {
  let provider;
  let app;
  let session;
  let find, findAll, textOf, page, panel, panelGone;
  const storedConversations = async () =>
    JSON.parse((await page(`return localStorage.getItem('chat_history')`)) ?? '[]');
  const exportedFiles = async () =>
    (await readdir(path.join(app.dataHome, 'memory')).catch(() => [])).filter((name) =>
      /^conversation_.*\.json$/.test(name),
    );
  const questionBox = () => find('textarea.question-box__input');
  const openRecent = async () => {
    await (await find('[aria-label="View All Chat History"]')).click();
    return panel('Recent Conversations');
  };

  before(async () => {
    provider = await startProvider();
    app = await launchApp({ env: { OPENAI_BASE_URL: provider.url } });
    await app.sidecarReady();
    session = app.session;
    ({ find, findAll, textOf, page, panel, panelGone } = pageTools(app));
    await waitUntil(async () => (await findAll('textarea')).length === 1, {
      what: 'the bar',
    });
    await page(`localStorage.setItem('settings', arguments[0])`, OPENAI_TEST_SETTINGS);
  });

  after(() => cleanUp(app?.quit, provider?.close));

  test('starts collapsed, and a blank question sends nothing', async () => {
    await heightSettles(54);
    const box = await questionBox();
    await box.sendKeys('   ', Key.ENTER);
    await sleep(500);
    assert.equal(provider.requests.length, 0);
    assert.equal((await findAll('[role="dialog"]')).length, 0);
    await box.sendKeys(Key.BACK_SPACE, Key.BACK_SPACE, Key.BACK_SPACE);
  });

  test('a question streams its answer as Markdown with its tool activity, 600 px high', async () => {
    provider.hold();
    let answer;
    try {
      await (await questionBox()).sendKeys('What time is it in Paris?', Key.ENTER);
      answer = await panel('AI Response');
      await heightSettles(600);

      // While the answer streams in: the progress line and the first blocks.
      await waitUntil(
        async () => (await answer.findElements(By.css('.answer-text h2'))).length === 1,
        {
          what: 'the heading',
        },
      );
      assert.ok(await answer.findElement(By.xpath(".//*[text()='Generating response...']")));
      assert.equal(await (await questionBox()).isEnabled(), false);
    } finally {
      provider.release();
    }

    await waitUntil(async () => (await answer.findElements(By.css('table td'))).length === 2, {
      what: 'the whole answer',
      timeout: 15000,
    });
    await waitUntil(async () => (await findAll('.generating')).length === 0, {
      what: 'the end',
    });
    assert.equal(
      await (await answer.findElement(By.css('.answer-text h2'))).getText(),
      'Paris time',
    );
    const items = await answer.findElements(By.css('.answer-text ul > li'));
    assert.deepEqual(await Promise.all(items.map((item) => item.getText())), [
      'first point',
      'second point',
    ]);
    assert.equal(
      await (await answer.findElement(By.css('pre code'))).getText(),
      'console.log("hi");',
    );
    assert.equal(await (await answer.findElement(By.css('strong'))).getText(), 'afternoon');

    const row = await answer.findElement(By.css('.tool-row__summary'));
    assert.match(await textOf(row), /^DONEget_current_time\d/);
    await row.click();
    const input = await answer.findElement(By.css('.tool-section .tool-value'));
    assert.equal(await textOf(input), '{\n  "timeZone": "Europe/Paris"\n}');
    assert.equal((await windowGeometry(OVERLAY_TITLE)).height, 600);
  });

  test('the answered question is stored and exported to "memory"', async () => {
    const [conversation, ...others] = await storedConversations();
    assert.equal(others.length, 0);
    assert.equal(conversation.title, 'What time is it in Paris?');
    assert.deepEqual(
      conversation.messages.map((message) => message.role),
      ['user', 'assistant'],
    );
    assert.equal(conversation.messages[1].content, ANSWER.join(''));
    const files = await waitUntil(
      async () => (await exportedFiles()).length > 0 && exportedFiles(),
      {
        what: 'the exported file',
      },
    );
    const exported = JSON.parse(
      await readFile(path.join(app.dataHome, 'memory', files[0]), 'utf8'),
    );
    assert.equal(exported.id, conversation.id);
  });

  test('Escape dismisses the answer and collapses the overlay to 54 px', async () => {
    await (await questionBox()).sendKeys(Key.ESCAPE);
    await panelGone('AI Response');
    await heightSettles(54);
    assert.ok(await find('[aria-label="View Current Conversation"]'));
  });

  test('recent conversations: listed, "New Chat" clears, picking brings it back, deleting removes it', async () => {
    const [stored] = await storedConversations();
    let recent = await openRecent();
    await heightSettles(600);
    const rows = await recent.findElements(By.css('.recent-row'));
    assert.equal(rows.length, 1);
    assert.match(await textOf(rows[0]), /What time is it in Paris\?.*• 2 messages/);

    await (await recent.findElement(By.css('[title="Start new chat"]'))).click();
    await panelGone('Recent Conversations');
    await waitUntil(
      async () => (await findAll('[aria-label="View Current Conversation"]')).length === 0,
      {
        what: 'the current conversation to clear',
      },
    );
    await heightSettles(54);

    recent = await openRecent();
    await (await recent.findElement(By.css('.recent-row__pick'))).click();
    await panelGone('Recent Conversations');
    assert.equal(
      JSON.parse(await page(`return localStorage.getItem('selectedConversation')`)).id,
      stored.id,
    );
    const current = await waitUntil(
      async () => (await findAll('[aria-label="View Current Conversation"]'))[0],
      { what: 'the picked conversation' },
    );
    assert.equal(await current.getText(), '2');
    await current.click();
    const messages = await panel('Current Conversation');
    const text = await textOf(messages);
    assert.match(text, /2 messages in this conversation/);
    assert.match(text, /Single question: What time is it in Paris\?/);
    assert.match(text, /Paris time/);
    const authors = await messages.findElements(By.css('.message__author'));
    assert.deepEqual(await Promise.all(authors.map(textOf)), ['AI', 'You'], 'newest first');
    await (await messages.findElement(By.css('[aria-label="Close"]'))).click();
    await panelGone('Current Conversation');

    recent = await openRecent();
    const row = await recent.findElement(By.css('.recent-row'));
    await session.actions().move({ origin: row }).perform();
    await (await row.findElement(By.css('[title="Delete conversation"]'))).click();
    await waitUntil(async () => (await recent.findElements(By.css('.recent-row'))).length === 0, {
      what: 'the row to go',
    });
    assert.deepEqual(await storedConversations(), []);
    await waitUntil(
      async () => (await findAll('[aria-label="View Current Conversation"]')).length === 0,
      {
        what: 'the deleted conversation to leave the bar',
      },
    );
    await (await questionBox()).sendKeys(Key.ESCAPE);
    await panelGone('Recent Conversations');
    await heightSettles(54);
  });

  test('a sidecar killed under the app comes back by itself, and a question asked meanwhile is answered', async () => {
    await app.sidecarReady();
    const killed = app.sidecarPid();
    assert.ok(killed, 'the app runs a sidecar');
    const asked = provider.requests.length;
    process.kill(killed, 'SIGKILL');
    await waitUntil(
      async () =>
        (await (await questionBox()).getAttribute('placeholder')) ===
        'The assistant stopped; restarting…',
      { interval: 20, what: 'the question box to say the assistant is restarting' },
    );
    await (await questionBox()).sendKeys('Are you there?', Key.ENTER);
    await panel('AI Response');
    await waitUntil(async () => (await findAll('.answer-text table td')).length === 2, {
      timeout: 30000,
      what: 'the answer from the restarted sidecar',
    });
    await waitUntil(async () => (await findAll('.generating')).length === 0, { what: 'the end' });
    assert.equal((await findAll('[role="alert"]')).length, 0);
    assert.ok(provider.requests.length > asked);
    const restarted = app.sidecarPid();
    assert.ok(restarted && restarted !== killed, `sidecar ${restarted} after ${killed}`);
    assert.match(
      app.output(),
      new RegExp(`process ${killed}\\) was ended by signal 9 \\(SIGKILL\\)`),
    );
    assert.equal(await (await questionBox()).getAttribute('placeholder'), 'Ask me anything...');

    await (await questionBox()).sendKeys(Key.ESCAPE);
    await panelGone('AI Response');
    await heightSettles(54);
  });
});
