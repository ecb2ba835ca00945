import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { By, Key } from 'selenium-webdriver';

import { cleanUp, launchApp, startTextProvider, waitFor, waitUntil } from '../harness.mjs';
import {
  OPENAI_TEST_SETTINGS,
  overlayHeightSettles as heightSettles,
  pageTools,
} from '../overlayPage.mjs';

// The conversation history browser end to end: conversations made through
// the real agent sidecar with a faked provider, then browsed, searched,
// reopened and deleted in the real overlay.

const QUESTIONS = [
  'How do I fix this error in my code?',
  'Plan a weekend trip to Rome',
  'Draft the weekly status summary',
];

describe('conversation history browser', { timeout: 180_000 }, () => {
  let provider;
  let app;
  let session;
  let find, findAll, textOf, page, panel, panelGone;
  const stored = async () =>
    JSON.parse((await page(`return localStorage.getItem('chat_history')`)) ?? '[]');
  const openBrowser = async () => {
    await (await find('[aria-label="View All Chat History"]')).click();
    const recent = await panel('Recent Conversations');
    await (await recent.findElement(By.css('[title="View all conversations"]'))).click();
    return panel('Conversation History');
  };
  const headings = async (browser) =>
    Promise.all((await browser.findElements(By.css('.history-group__heading'))).map(textOf));
  const rowTitles = async (browser) =>
    Promise.all((await browser.findElements(By.css('.history-row__title'))).map(textOf));

  before(async () => {
    provider = await startTextProvider((question) => `Here is help with: ${question}`);
    app = await launchApp({ env: { OPENAI_BASE_URL: provider.url } });
    await app.sidecarReady();
    session = app.session;
    ({ find, findAll, textOf, page, panel, panelGone } = pageTools(app));
    await waitUntil(async () => (await findAll('textarea')).length === 1, { what: 'the bar' });
    await page(`localStorage.setItem('settings', arguments[0])`, OPENAI_TEST_SETTINGS);
  });

  after(() => cleanUp(app?.quit, provider?.close));

  test('three conversations asked through the agent, two of them re-dated', async () => {
    for (const [index, question] of QUESTIONS.entries()) {
      const box = await find('textarea[placeholder="Ask me anything..."]');
      await box.sendKeys(question, Key.ENTER);
      await waitUntil(async () => (await stored()).length === index + 1, {
        what: `the answer to "${question}"`,
        timeout: 20_000,
      });
      // Escape dismisses the answer only once the request has ended, and the
      // panel may still be settling then: press it until the panel is gone.
      await waitUntil(
        async () => {
          if ((await findAll('[role="dialog"][aria-label="AI Response"]')).length === 0) {
            return true;
          }
          if (await box.isEnabled()) await box.sendKeys(Key.ESCAPE);
          return false;
        },
        { what: 'the answer to be dismissed', interval: 400 },
      );
      await page(`window.dispatchEvent(new CustomEvent('newConversation'))`);
    }
    // Newest created first: the trip to yesterday noon, the error question to
    // the 10th of last month.
    await page(`
      const list = JSON.parse(localStorage.getItem('chat_history'));
      const yesterday = new Date();
      yesterday.setDate(yesterday.getDate() - 1);
      yesterday.setHours(12, 0, 0, 0);
      const lastMonth = new Date();
      lastMonth.setDate(10);
      lastMonth.setMonth(lastMonth.getMonth() - 1);
      list[1].updatedAt = yesterday.getTime();
      list[2].updatedAt = lastMonth.getTime();
      localStorage.setItem('chat_history', JSON.stringify(list));
    `);
    assert.deepEqual(
      (await stored()).map((conversation) => conversation.title),
      [...QUESTIONS].reverse(),
    );
    await heightSettles(54);
  });

  test('"View All" shows the three days, 600 px high, and the search narrows them', async () => {
    const browser = await openBrowser();
    await panelGone('Recent Conversations');
    await heightSettles(600);
    assert.equal((await browser.findElements(By.css('.history-group'))).length, 3);
    const [yesterday, older] = await headings(browser);
    assert.equal(yesterday, 'Yesterday');
    assert.match(older, /\d{4}/);
    assert.deepEqual(await rowTitles(browser), [...QUESTIONS].reverse());
    const tripRow = (await browser.findElements(By.css('.history-row')))[1];
    assert.match(
      await textOf(tripRow),
      /A conversation about plan weekend trip with detailed assistance provided\..*2 messages.*2 sections/,
    );

    const search = await browser.findElement(
      By.css('input[placeholder="Search conversations..."]'),
    );
    await search.sendKeys('ROME');
    await waitUntil(async () => (await rowTitles(browser)).length === 1, { what: 'one match' });
    assert.deepEqual(await rowTitles(browser), [QUESTIONS[1]]);
    assert.deepEqual(await headings(browser), ['Yesterday']);
    for (let i = 0; i < 'ROME'.length; i++) await search.sendKeys(Key.BACK_SPACE);
    await waitUntil(async () => (await rowTitles(browser)).length === 3, { what: 'every row' });
  });

  test('picking a conversation loads it in the overlay and closes the browser', async () => {
    const [browser] = await findAll('[role="dialog"][aria-label="Conversation History"]');
    const rows = await browser.findElements(By.css('.history-row__pick'));
    await rows[1].click();
    await panelGone('Conversation History');
    const current = await waitUntil(
      async () => (await findAll('[aria-label="View Current Conversation"]'))[0],
      { what: 'the picked conversation in the bar' },
    );
    assert.equal(await current.getText(), '2');
    assert.equal(
      JSON.parse(await page(`return localStorage.getItem('selectedConversation')`)).title,
      QUESTIONS[1],
    );
    await heightSettles(54);
  });

  test('deleting the only conversation of a day removes its heading', async () => {
    const browser = await openBrowser();
    const row = (await browser.findElements(By.css('.history-row')))[2];
    await session.actions().move({ origin: row }).perform();
    await (await row.findElement(By.css('[title="Delete conversation"]'))).click();
    await waitUntil(async () => (await headings(browser)).length === 1, {
      what: 'the heading to go',
    });
    assert.deepEqual(await headings(browser), ['Yesterday']);
    assert.deepEqual(
      (await stored()).map((conversation) => conversation.title),
      [QUESTIONS[2], QUESTIONS[1]],
    );

    await (await find('input[placeholder="Search conversations..."]')).sendKeys(Key.ESCAPE);
    await panelGone('Conversation History');
    await heightSettles(54);
  });
});
