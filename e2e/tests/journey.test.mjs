import assert from 'node:assert/strict';
import { mkdtemp } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { By, Key } from 'selenium-webdriver';

import { startFakeProvider } from '../../testing/fake-services/index.js';
import {
  cleanUp,
  launchApp,
  removeTestFolder,
  requestedNode,
  sidecarProgram,
  sleep,
  waitUntil,
} from '../harness.mjs';
import { pageTools } from '../overlayPage.mjs';

// Several minutes of the app as a person uses it, with nothing set up behind
// its back: the provider and key are entered in the quick settings, questions
// are typed, the app's own sidecar answers (and is killed once on the way),
// and a second start finds the conversations and the key where they were.
// scripts/test.sh runs it with QUENVAR_NODE naming the distribution's Node.js
// 18, the oldest the sidecar supports.

const KEY = 'sk-journey-key';

describe('a user journey', { timeout: 600_000 }, () => {
  let provider;
  let app;
  let dataHome;
  let tools;

  const start = async () => {
    app = await launchApp({
      dataHome,
      env: { QUENVAR_OPENAI_API_BASE: provider.origin, OPENAI_BASE_URL: provider.url },
    });
    tools = pageTools(app);
    await tools.one('textarea[placeholder="Ask me anything..."]', 'the bar, ready');
  };
  const escape = () => app.session.actions().sendKeys(Key.ESCAPE).perform();
  const ask = async (question) => {
    const chats = provider.requests.length;
    const box = await tools.one('textarea[placeholder="Ask me anything..."]');
    await box.sendKeys(question, Key.ENTER);
    const answer = await waitUntil(
      async () => {
        const [shown] = await tools.findAll('[role="dialog"][aria-label="AI Response"]');
        const text = shown && (await tools.textOf(shown));
        return (await tools.findAll('.generating')).length === 0 && text?.includes('Noted') && text;
      },
      { what: `the answer to "${question}"`, timeout: 30000 },
    );
    assert.equal((await tools.findAll('[role="alert"]')).length, 0, answer);
    assert.equal(provider.requests.length, chats + 1);
    await escape();
    await tools.panelGone('AI Response');
    return provider.requests.at(-1);
  };
  const userMessages = (chat) =>
    chat.body.messages.filter((m) => m.role === 'user').map((m) => JSON.stringify(m.content));
  const openRecent = async () => {
    await (await tools.one('[aria-label="View All Chat History"]')).click();
    return tools.panel('Recent Conversations');
  };

  before(async () => {
    provider = await startFakeProvider({
      models: ['gpt-4o-mini', 'gpt-4o'],
      apiKey: KEY,
      respond: () => ({ text: ['Noted: ', 'here is ', 'what I found.'] }),
    });
    dataHome = await mkdtemp(path.join(os.tmpdir(), 'quenvar-journey-'));
    await start();
  });
  after(() => cleanUp(app?.quit, provider?.close, () => removeTestFolder(dataHome)));

  test('a new user sets up OpenAI and a key in the quick settings', async () => {
    await (await tools.one('[aria-label="Open Settings"]')).click();
    await tools.panel('AI Configuration');
    await tools.chooseOption('[role="combobox"][aria-label="AI Provider"]', 'OpenAI');
    await (await tools.one('input[aria-label="API Key"]')).sendKeys(KEY, Key.ENTER);
    await tools.one('[role="combobox"][aria-label="AI Model"]', 'the listed models');
    assert.deepEqual(
      provider.listings.map((listing) => listing.headers.authorization),
      [`Bearer ${KEY}`],
    );
    await escape();
    await tools.panelGone('AI Configuration');
  });

  test('asks, waits a minute as in a meeting, and asks a follow-up in the same conversation', async () => {
    const first = await ask('What is on the agenda today?');
    assert.equal(first.headers.authorization, `Bearer ${KEY}`);
    if (requestedNode()) assert.equal(sidecarProgram(app), requestedNode());
    await sleep(60_000);
    const followUp = await ask('And who presents first?');
    assert.deepEqual(userMessages(followUp), [
      JSON.stringify('What is on the agenda today?'),
      JSON.stringify('And who presents first?'),
    ]);
  });

  test('starts a new chat, then goes back to the first conversation from the history and asks again', async () => {
    let recent = await openRecent();
    await (await recent.findElement(By.css('[title="Start new chat"]'))).click();
    await tools.panelGone('Recent Conversations');
    const fresh = await ask('Summarise the budget discussion');
    assert.equal(userMessages(fresh).length, 1);

    recent = await openRecent();
    const rows = await recent.findElements(By.css('.recent-row'));
    assert.equal(rows.length, 2);
    let agenda;
    for (const row of rows)
      if ((await tools.textOf(row)).includes('What is on the agenda today?')) agenda = row;
    assert.ok(agenda, 'the first conversation is listed');
    await (await agenda.findElement(By.css('.recent-row__pick'))).click();
    await tools.panelGone('Recent Conversations');
    const again = await ask('Remind me of the deadline');
    assert.equal(userMessages(again).length, 3);
    assert.equal(userMessages(again)[0], JSON.stringify('What is on the agenda today?'));
  });

  test('a sidecar killed mid-session comes back, and the next question is answered', async () => {
    const killed = app.sidecarPid();
    assert.ok(killed);
    process.kill(killed, 'SIGKILL');
    await sleep(200);
    const answered = await ask('Are you still there?');
    assert.equal(answered.headers.authorization, `Bearer ${KEY}`);
    assert.notEqual(app.sidecarPid(), killed);
  });

  test('after quitting and starting again, the conversations and the key are still there', async () => {
    await app.quit();
    app = null;
    await start();
    const recent = await openRecent();
    const titles = await Promise.all(
      (await recent.findElements(By.css('.recent-row'))).map(tools.textOf),
    );
    assert.equal(titles.length, 2, titles.join(' | '));
    assert.ok(titles.some((title) => title.includes('What is on the agenda today?')));
    await escape();
    await tools.panelGone('Recent Conversations');
    const afterRestart = await ask('What did we decide?');
    assert.equal(afterRestart.headers.authorization, `Bearer ${KEY}`);
  });
});
