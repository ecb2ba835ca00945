import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { Key } from 'selenium-webdriver';

import { startFakeProvider } from '../../testing/fake-services/index.js';
import { cleanUp, launchApp, startRealSidecar, waitUntil } from '../harness.mjs';
import { pageTools } from '../overlayPage.mjs';

// The user's own OpenAI-compatible server, added from the quick settings: a
// local one that needs no key is tested, saved and answers through the real
// sidecar, which passes on the server's token counts; the page stores them
// with the turn and prices the answer from the price table. A server that
// refuses shows its own words.

const USAGE = { inputTokens: 1200, outputTokens: 34, cachedTokens: 1000 };

describe('custom providers and what answers cost', { timeout: 180_000 }, () => {
  let local;
  let guarded;
  let sidecar;
  let app;
  let findAll, textOf, page, click, one, panel, withText;

  const openPanel = async () => {
    if ((await findAll('[role="dialog"][aria-label="AI Configuration"]')).length === 0)
      await click(await one('[aria-label="Open Settings"]'));
    return panel('AI Configuration');
  };
  const fill = async (form, label, text) => {
    const [field] = await form.findElements({ xpath: `.//label[span="${label}"]//input` });
    await field.clear();
    await field.sendKeys(text);
  };
  // Closing a panel hands the focus back to its button: keys typed before
  // that would land there, so each close waits for the panel to go.
  const closeWithEscape = async (name) => {
    await app.session.actions().sendKeys(Key.ESCAPE).perform();
    await waitUntil(
      async () => (await findAll(`[role="dialog"][aria-label="${name}"]`)).length === 0,
      { what: `"${name}" to close` },
    );
  };
  const addProvider = async (name, baseUrl) => {
    await openPanel();
    await click(await withText('button', 'Add a provider'));
    const form = await one('form[aria-label="Add a provider"]');
    await fill(form, 'Name', name);
    await fill(form, 'Base address', baseUrl);
    return form;
  };

  before(async () => {
    local = await startFakeProvider({
      models: ['local-b', 'local-a'],
      respond: () => ({ text: ['Answered ', 'locally.'], usage: USAGE }),
    });
    guarded = await startFakeProvider({ models: ['never'], apiKey: 'sk-only-this' });
    sidecar = await startRealSidecar();
    app = await launchApp({ sidecar: 'external' });
    ({ findAll, textOf, page, click, one, panel, withText } = pageTools(app));
    await one('textarea[placeholder="Ask me anything..."]', 'the bar');
  });

  after(() => cleanUp(app?.quit, sidecar?.stop, local?.close, guarded?.close));

  test('a server that refuses the listing shows its own words and is not saved', async () => {
    const form = await addProvider('Company gateway', guarded.url);
    await click(await withText('button', 'Test'));
    const alert = await one('form[aria-label="Add a provider"] [role="alert"]', 'the refusal');
    assert.equal(
      await textOf(alert),
      'The server refused to list its models (401 Unauthorized): Incorrect API key provided',
    );
    assert.equal(guarded.listings.at(-1).headers.authorization, undefined, 'no key was sent');
    await click(await withText('button', 'Cancel'));
    assert.equal(await page(`return localStorage.getItem('custom_providers')`), null);
    assert.ok(form);
  });

  test('a local server without a key is tested, saved, answers, and its answer is priced', async () => {
    await addProvider('My local model', local.origin);
    await click(await withText('button', 'Test'));
    const found = await one('.provider-form__found', 'the models found');
    assert.equal(await textOf(found), 'Found 2 models: local-a, local-b');
    await click(await withText('button', 'Save'));

    // Saved, chosen, and its models listed through the sidecar.
    const model = await one('[role="combobox"][aria-label="AI Model"]', 'the model list');
    await waitUntil(async () => (await textOf(model)).includes('local-a'), {
      what: 'the first model chosen',
    });
    const [record] = JSON.parse(await page(`return localStorage.getItem('custom_providers')`));
    assert.equal(record.name, 'My local model');
    assert.equal(record.baseUrl, `${local.origin}/v1`);
    const provider = await one('[role="combobox"][aria-label="AI Provider"]');
    assert.equal(await textOf(provider), 'My local model');
    assert.equal((await findAll('input[aria-label="API Key"]')).length, 0, 'no key to submit');

    await page(
      `localStorage.setItem('price_table', JSON.stringify({ 'local-a': { input: 1, cachedInput: 0.5, output: 2 } }))`,
    );
    await closeWithEscape('AI Configuration');
    const box = await one('textarea[placeholder="Ask me anything..."]');
    await box.sendKeys('Who answers?', Key.ENTER);
    await waitUntil(
      async () => {
        const [text] = await findAll('.answer-text');
        return text && (await textOf(text)) === 'Answered locally.' && text;
      },
      { what: 'the answer', timeout: 45000 },
    ).catch(async (error) => {
      const [shown] = await findAll('[role="dialog"][aria-label="AI Response"]');
      throw new Error(`${error.message}; the panel shows: ${shown && (await textOf(shown))}`);
    });
    const [chat] = local.requests;
    assert.equal(chat.path, '/v1/chat/completions');
    assert.equal(chat.body.model, 'local-a');
    assert.equal(chat.headers.authorization, undefined, 'no key for a server that needs none');

    // The usage reached the page and the stored turn...
    const stored = await waitUntil(
      async () => {
        const history = JSON.parse(
          (await page(`return localStorage.getItem('chat_history')`)) ?? '[]',
        );
        return history[0]?.messages?.[1];
      },
      { what: 'the stored turn' },
    );
    assert.deepEqual(stored.usage, { providerId: record.id, model: 'local-a', ...USAGE });
    // ...and the answer's footer prices it: (200 × 1 + 1000 × 0.5 + 34 × 2) / 1e6.
    // Found again: the usage coming in after the last token renders the
    // answer anew, which can leave the element found above stale.
    const settled = await one('.answer-text', 'the answer');
    await app.session.actions().move({ origin: settled }).perform();
    const footer = await one('footer[aria-label="Answer cost"]', 'the cost footer');
    assert.match(
      await textOf(footer),
      /^Cost \$0\.0008·local-a·1,200 in \(1,000 cached\) · 34 out$/,
    );

    // Without a price for the model, the cost is "—", never a guess.
    await page(`localStorage.setItem('price_table', JSON.stringify({}))`);
    await closeWithEscape('AI Response');
    await box.sendKeys('And again?', Key.ENTER);
    await waitUntil(
      async () => {
        const [footer] = await findAll('footer[aria-label="Answer cost"]');
        return footer && (await textOf(footer)).startsWith('Cost —') && footer;
      },
      { what: 'an unknown price', timeout: 45000 },
    );
  });
});
