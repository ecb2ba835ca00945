import assert from 'node:assert/strict';
import { mkdir, readFile, stat, writeFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { By, Key } from 'selenium-webdriver';

import { startFakeProvider } from '../../testing/fake-services/index.js';
import {
  cleanUp,
  SIDECAR_PORT,
  launchApp,
  startRealSidecar,
  waitFor,
  waitUntil,
} from '../harness.mjs';
import { OPENAI_TEST_SETTINGS, pageTools } from '../overlayPage.mjs';

// The settings window end to end, opened from the overlay's quick settings:
// its sections, personas edited here while the overlay changes the provider,
// the design reaching the overlay with and without the sidecar's relay, the
// chat history and the Google card. The real sidecar talks to a fake OpenAI
// provider on loopback.

const PIRATE_PROMPT = 'You are a pirate. Answer every question like a pirate would.';
const DESIGN_DEADLINE_MS = 1200;
/** Polling reads every 1.2 s: allow for the reading and applying on top. */
const POLL_SLACK_MS = 300;

describe('settings window', { timeout: 180_000 }, () => {
  let provider;
  let sidecar;
  let app;
  let session;
  let overlay;
  let settings;

  let findAll, textOf, page, click, one, withText;
  const stored = async () => JSON.parse(await page(`return localStorage.getItem('settings')`));
  const toOverlay = () => session.switchTo().window(overlay);
  const toSettings = () => session.switchTo().window(settings);
  const button = (text) => withText('button', text);

  // The overlay's quick settings.
  const quickSettings = '[role="dialog"][aria-label="AI Configuration"]';
  const openQuickSettings = async () => {
    if ((await findAll(quickSettings)).length === 0)
      await click(await one('[aria-label="Open Settings"]'));
    await waitUntil(async () => (await (await one(quickSettings)).getText()) !== '', {
      what: 'the quick settings panel',
    });
  };
  const closeQuickSettings = async () => {
    await session.actions().sendKeys(Key.ESCAPE).perform();
    await waitUntil(async () => (await findAll(quickSettings)).length === 0, {
      what: 'the quick settings to close',
    });
  };
  const chooseProvider = async (name) => {
    const combobox = await one('[role="combobox"][aria-label="AI Provider"]');
    await click(combobox);
    await waitUntil(
      async () => {
        // A click that came while the panel was still settling leaves the list shut.
        if ((await findAll('[role="listbox"]')).length === 0) {
          await combobox.click().catch(() => {});
          return false;
        }
        for (const item of await findAll('[role="option"]'))
          if ((await textOf(item)) === name) return item.click().then(() => true);
        return false;
      },
      { what: `the option "${name}"`, timeout: 20000, interval: 500 },
    );
  };

  // The settings window's sections.
  const section = (label) => one(`section[aria-label="${label}"]`, `the ${label} section`);
  const openSection = async (key, label) => {
    await click(await one(`[data-section="${key}"]`));
    return section(label);
  };
  const personaCard = (name) =>
    waitUntil(
      async () => {
        for (const card of await findAll('li.persona-card'))
          if (
            (await textOf(await card.findElement(By.css('.persona-card__name')))).startsWith(name)
          )
            return card;
        return false;
      },
      { what: `the persona ${name}` },
    );

  /**
   * Makes a design choice in the settings window and answers how long the
   * overlay took to show it, from the click to the overlay's root changing
   * (both windows read the same clock). `muted` keeps the cross-window
   * channel's messages and the storage events from the overlay meanwhile, so
   * that only the relay or polling can carry the change.
   */
  const designDelay = async (choose, attribute, value, { muted = false } = {}) => {
    await toOverlay();
    await page(
      `const [attribute, value, muted] = arguments;
       window.__designSeen = null;
       if (muted) {
         const data = Object.getOwnPropertyDescriptor(MessageEvent.prototype, 'data');
         const mute = (event) => event.stopImmediatePropagation();
         // Relay messages arrive as EventSource events; channel messages do not.
         Object.defineProperty(MessageEvent.prototype, 'data', {
           configurable: true,
           get() {
             return this.target instanceof EventSource ? data.get.call(this) : null;
           },
         });
         window.addEventListener('storage', mute, true);
         window.__unmute = () => {
           Object.defineProperty(MessageEvent.prototype, 'data', data);
           window.removeEventListener('storage', mute, true);
         };
       }
       const root = document.documentElement;
       new MutationObserver((_, observer) => {
         if (root.getAttribute(attribute) === value || root.classList.contains(value)) {
           window.__designSeen = Date.now();
           observer.disconnect();
         }
       }).observe(root, { attributes: true });`,
      attribute,
      value,
      muted,
    );
    await toSettings();
    const clickedAt = await page('return Date.now()');
    await choose();
    await toOverlay();
    try {
      const seenAt = await waitFor(() => page('return window.__designSeen'), {
        what: `the overlay's ${attribute} to become ${value}`,
        timeout: 5000,
      });
      return seenAt - clickedAt;
    } finally {
      await page('window.__unmute?.(); window.__unmute = undefined;');
      await toSettings();
    }
  };

  /** The relay's event stream as another window sees it: the design records it passes on. */
  const listenToRelay = () => {
    const records = [];
    const request = http.get(`http://127.0.0.1:${SIDECAR_PORT}/design/events`, (response) => {
      let buffer = '';
      response.setEncoding('utf8');
      response.on('data', (text) => {
        buffer += text;
        for (let end = buffer.indexOf('\n\n'); end >= 0; end = buffer.indexOf('\n\n')) {
          const event = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          const data = event.split('\n').find((line) => line.startsWith('data:'));
          if (data) records.push(JSON.parse(data.slice(5)));
        }
      });
    });
    request.on('error', () => {});
    return { records, close: () => request.destroy() };
  };

  before(async () => {
    provider = await startFakeProvider({
      models: ['gpt-4o-mini'],
      respond: () => ({ text: ['Arr, the answer be here.'] }),
    });
    // A stand-in sidecar: the design test stops it while the app runs, to see
    // the other paths carry a change alone; the app would restart its own.
    sidecar = await startRealSidecar({ OPENAI_BASE_URL: provider.url });
    app = await launchApp({
      sidecar: 'external',
      env: { QUENVAR_OPENAI_API_BASE: provider.origin },
    });
    session = app.session;
    ({ findAll, textOf, page, click, one, withText } = pageTools(app));
    overlay = await session.getWindowHandle();
    await page(`localStorage.setItem('settings', arguments[0])`, OPENAI_TEST_SETTINGS);
    // The quick settings read the record when the overlay starts.
    await session.navigate().refresh();
    await one('textarea[placeholder="Ask me anything..."]', 'the bar');
  });

  after(() => cleanUp(app?.quit, sidecar?.stop, provider?.close));

  test('opens once from the quick settings, on Profile; collapsed it shows first letters', async () => {
    await openQuickSettings();
    await click(await button('Advanced Settings'));
    const handles = await waitFor(
      async () => {
        const all = await session.getAllWindowHandles();
        return all.length === 2 && all;
      },
      { what: 'the settings window' },
    );
    settings = handles.find((handle) => handle !== overlay);
    await waitUntil(async () => (await findAll(quickSettings)).length === 0, {
      what: 'the quick settings to close',
    });

    // "View Data" brings the same window forward instead of a second one.
    await openQuickSettings();
    await click(await button('View Data'));
    await app.waitForOutput('[Settings] Window already open, bringing to front');
    assert.equal((await session.getAllWindowHandles()).length, 2);

    await toSettings();
    assert.match(await session.getCurrentUrl(), /\/settings$/);
    assert.equal(await textOf(await one('h1')), 'advanced settings');
    // ... at the section it asks for.
    await waitUntil(
      async () =>
        (await (await one('[data-section="manage-data"]')).getAttribute('aria-current')) === 'page',
      { what: 'the Manage Data section' },
    );
    assert.match(
      await textOf(await openSection('profile', 'Profile')),
      /Please sign in to view your profile\./,
    );

    await click(await one('button[aria-label="Collapse"]'));
    const letters = await Promise.all((await findAll('.settings-sidebar__item')).map(textOf));
    assert.deepEqual(letters, ['P', 'Q', 'N', 'A', 'D', 'I', 'M', 'M']);
    await click(await one('button[aria-label="Expand"]'));
    await withText('.settings-sidebar__item', 'Manage Data');

    for (const [key, label] of [
      ['notifications', 'Notifications'],
      ['actions', 'Actions'],
    ]) {
      const shown = await openSection(key, label);
      assert.equal((await shown.findElements(By.css('li'))).length, 3);
    }
  });

  test("a persona made here and the overlay's provider change keep each other; the question uses it", async () => {
    await toSettings();
    await openSection('quen-profiles', 'Quen Profiles');

    // The overlay changes the provider after this section has read the record.
    await toOverlay();
    await openQuickSettings();
    await chooseProvider('Claude (Anthropic)');
    await waitFor(async () => (await stored()).selectedProvider === 'claude', {
      what: 'the provider change to be stored',
    });
    await closeQuickSettings();

    await toSettings();
    await click(await button('Create Persona'));
    await (await one('input[placeholder="e.g., Creative Writer"]')).sendKeys('Pirate');
    await (await one('textarea')).sendKeys(PIRATE_PROMPT);
    await click(await button('Create'));
    await click(
      await (await personaCard('Pirate')).findElement(By.xpath(".//button[.='Activate']")),
    );
    let record = await stored();
    const pirate = record.personas.find((persona) => persona.name === 'Pirate');
    assert.equal(record.currentPersonaId, pirate.id);
    assert.equal(record.selectedProvider, 'claude', "the overlay's change is kept");

    // Back to OpenAI in the overlay, whose copy predates the persona.
    await toOverlay();
    await openQuickSettings();
    await chooseProvider('OpenAI');
    const key = await one('input[aria-label="API Key"]');
    await key.sendKeys('sk-e2e', Key.ENTER);
    await one('[role="combobox"][aria-label="AI Model"]', 'the model list');
    await closeQuickSettings();
    record = await stored();
    assert.equal(record.selectedProvider, 'openai');
    assert.equal(record.currentPersonaId, pirate.id, 'the persona change is kept');
    assert.ok(record.personas.some((persona) => persona.id === pirate.id));

    await (await one('textarea[placeholder="Ask me anything..."]')).sendKeys('Hello?', Key.ENTER);
    await waitUntil(
      async () => {
        const [answer] = await findAll('[role="dialog"][aria-label="AI Response"] .answer-text');
        return (
          answer &&
          (await textOf(answer)).includes('Arr') &&
          (await findAll('.generating')).length === 0
        );
      },
      { what: 'the answer', timeout: 20000 },
    );
    const system = provider.requests
      .at(-1)
      .body.messages.find((message) => message.role === 'system');
    assert.ok(system, 'a system message');
    const systemText =
      typeof system.content === 'string' ? system.content : JSON.stringify(system.content);
    assert.ok(systemText.includes(PIRATE_PROMPT), `system prompt: ${systemText.slice(0, 200)}`);
    await session.actions().sendKeys(Key.ESCAPE).perform();

    // Deleting the active persona activates the first one left.
    await toSettings();
    await click(await one(`button[aria-label="Delete Pirate"]`));
    await waitUntil(
      async () => (await findAll('button[aria-label="Delete Pirate"]')).length === 0,
      {
        what: 'the persona to go',
      },
    );
    record = await stored();
    assert.equal(record.currentPersonaId, record.personas[0].id);
    assert.ok(!record.personas.some((persona) => persona.id === pirate.id));
    assert.match(await textOf(await personaCard('Legacy Custom')), /Active/);
  });

  test('design reaches the overlay within 1.2 s through the relay and by polling; the theme too', async (t) => {
    await toSettings();
    await openSection('design', 'Design');
    await withText('[role="status"]', 'Connected to app');
    const relay = listenToRelay();
    try {
      // The relay alone: the overlay hears neither the channel nor storage events.
      const relayed = await designDelay(
        async () => click(await withText('[role="radio"]', 'Rainbow')),
        'data-accent',
        'rainbow',
        { muted: true },
      );
      assert.ok(relayed <= DESIGN_DEADLINE_MS, `through the relay it took ${relayed} ms`);
      // What the settings window posted, as the relay passed it on.
      const posted = await waitFor(
        () => relay.records.find((record) => record.accent === 'rainbow'),
        {
          what: 'the posted design record',
        },
      );
      assert.deepEqual(posted, { theme: 'system', accent: 'rainbow', gradient: 'rainbow' });
      assert.equal(
        await (await withText('[role="radio"]', 'Rainbow')).getAttribute('aria-checked'),
        'true',
      );
      const reset = await designDelay(
        async () => click(await button('Reset to defaults')),
        'data-accent',
        'bw',
      );
      assert.ok(reset <= DESIGN_DEADLINE_MS, `reset took ${reset} ms`);
      t.diagnostic(`relay ${relayed} ms, reset ${reset} ms`);
    } finally {
      relay.close();
    }

    await sidecar.stop();
    sidecar = null;
    await withText('[role="status"]', 'Not connected');
    // Polling alone: the relay is down and the other paths are muted. It reads
    // every 1.2 s, so the change lands within one interval and its handling.
    const polled = await designDelay(
      async () => click(await withText('[role="radio"]', 'Rainbow')),
      'data-accent',
      'rainbow',
      { muted: true },
    );
    assert.ok(polled <= DESIGN_DEADLINE_MS + POLL_SLACK_MS, `by polling it took ${polled} ms`);
    t.diagnostic(`polling ${polled} ms`);

    const dark = await designDelay(
      async () => click(await withText('[role="radio"]', 'dark')),
      'class',
      'dark',
    );
    assert.ok(dark <= DESIGN_DEADLINE_MS, `the theme took ${dark} ms`);
    await toOverlay();
    assert.equal(await page(`return localStorage.getItem('theme')`), 'dark');
    assert.equal(
      await page(`return document.documentElement.getAttribute('data-gradient')`),
      'rainbow',
    );
  });

  test("clearing the chat history empties the overlay's recent list", async () => {
    await toSettings();
    const data = await openSection('manage-data', 'Manage Data');
    assert.match(await textOf(data), /Conversations stored locally: 1/);
    await click(await button('Clear chat history'));
    await waitUntil(
      async () =>
        /Conversations stored locally: 0/.test(await textOf(await section('Manage Data'))),
      {
        what: 'the count to read 0',
      },
    );

    await toOverlay();
    await click(await one('[aria-label="View All Chat History"]'));
    const recent = await one('[role="dialog"][aria-label="Recent Conversations"]');
    await waitUntil(async () => /No conversations yet/.test(await textOf(recent)), {
      what: 'the empty recent list',
    });
    await session.actions().sendKeys(Key.ESCAPE).perform();
  });

  test("an earlier version's token file is moved into the key store, and Google Suite offers Disconnect", async () => {
    await toSettings();
    assert.deepEqual(await app.invoke('is_google_connected'), { ok: true, value: false });
    const tokens = path.join(app.dataHome, 'com.orvadel.quenvar', 'google_oauth', 'tokens.json');
    await mkdir(path.dirname(tokens), { recursive: true });
    await writeFile(
      tokens,
      JSON.stringify({ access_token: 'ya29.e2e', refresh_token: 'r', expires_in: 3600 }),
      { mode: 0o600 },
    );
    assert.deepEqual(await app.invoke('is_google_connected'), { ok: true, value: true });
    // No keyring on this desktop: the private key file holds them now.
    await assert.rejects(stat(tokens));
    const keys = path.join(app.dataHome, 'com.orvadel.quenvar', 'secrets.json');
    assert.equal((await stat(keys)).mode & 0o777, 0o600);
    assert.match(await readFile(keys, 'utf8'), /google-tokens/);
    // The list is built each time the section is shown.
    await openSection('profile', 'Profile');
    const integrations = await openSection('integrations', 'Integrations');
    const google = await waitUntil(
      async () => (await integrations.findElements(By.css('[data-integration="google-suite"]')))[0],
      { what: 'the Google Suite card' },
    );
    await waitUntil(async () => /Disconnect$/.test((await textOf(google)).trim()), {
      what: 'the Disconnect button',
    });
    assert.equal((await integrations.findElements(By.css('li'))).length, 12);
  });
});
