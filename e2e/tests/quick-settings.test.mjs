import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { execFile } from 'node:child_process';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { By, Key } from 'selenium-webdriver';

import { startFakeProvider } from '../../testing/fake-services/index.js';
import {
  cleanUp,
  SETTINGS_TITLE,
  closeWindow,
  launchApp,
  sleep,
  startRealSidecar,
  waitFor,
  waitUntil,
} from '../harness.mjs';
import { pageTools } from '../overlayPage.mjs';

// A first run end to end: from an empty data folder, the quick settings panel
// configures OpenAI against a fake provider on loopback (its model listing and
// its chat completions), and the real sidecar answers through it.
//
// The pages learn the provider's address from the host's run-time settings
// (QUENVAR_OPENAI_API_BASE). QUENVAR_E2E_PROVIDER_PORT fixes the fake
// provider's port, for a UI served by the dev server (QUENVAR_DEV) with
// VITE_OPENAI_API_BASE pointing at it.

const run = promisify(execFile);

const LISTED = ['gpt-5', 'Zeta-model', 'gpt-4o-mini', 'a-model', 'gpt-4o'];
const ANSWER = ['Hello ', 'from the ', '**fake** provider.'];

/** A one-page PDF whose text is `text` (Helvetica, no compression). */
function minimalPdf(text) {
  const content = `BT /F1 14 Tf 20 60 Td (${text}) Tj ET`;
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 120] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${content.length} >>\nstream\n${content}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let pdf = '%PDF-1.4\n';
  const offsets = objects.map((body, i) => {
    const offset = pdf.length;
    pdf += `${i + 1} 0 obj\n${body}\nendobj\n`;
    return offset;
  });
  const xref = pdf.length;
  pdf += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) pdf += `${String(offset).padStart(10, '0')} 00000 n \n`;
  pdf += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(pdf, 'latin1');
}

describe('quick settings from a first run', { timeout: 180_000 }, () => {
  let provider;
  let sidecar;
  let app;
  let session;
  let folder;

  let findAll, textOf, page, click, one, chooseOption, panelNamed;
  const panel = () => panelNamed('AI Configuration');
  const openPanel = async () => {
    if ((await findAll('[role="dialog"][aria-label="AI Configuration"]')).length === 0)
      await (await one('[aria-label="Open Settings"]')).click();
    return panel();
  };
  const closePanel = async () => {
    await session.actions().sendKeys(Key.ESCAPE).perform();
    await waitUntil(
      async () => (await findAll('[role="dialog"][aria-label="AI Configuration"]')).length === 0,
      { what: 'the panel to close' },
    );
  };
  // Opens a drop-down and answers its options; a click that lands while the
  // panel is still fading in is tried again.
  const openList = async (css, count = 1) => {
    for (let attempt = 0; ; attempt++) {
      await click(await one(css));
      try {
        return await waitUntil(
          async () => {
            const items = await findAll('[role="option"]');
            return items.length >= count && items;
          },
          { what: `the options of ${css}`, timeout: 3000 },
        );
      } catch (error) {
        if (attempt === 2) throw error;
      }
    }
  };
  const chooseProvider = (name) =>
    chooseOption('[role="combobox"][aria-label="AI Provider"]', name);
  const keyField = () => one('input[aria-label="API Key"]');
  const submitKey = async (key) => {
    const field = await keyField();
    await field.sendKeys(key, Key.ENTER);
    // The host keeps the key before the panel shows it submitted.
    await one('[title="Remove API Key"]', 'the submitted key');
  };
  const ask = async (question) => {
    const box = await one('textarea[placeholder="Ask me anything..."]');
    await box.sendKeys(question, Key.ENTER);
  };
  const answerText = () =>
    waitUntil(
      async () => {
        const [answer] = await findAll('[role="dialog"][aria-label="AI Response"] .answer-text');
        const text = answer && (await textOf(answer));
        return (await findAll('.generating')).length === 0 && text?.includes('provider.') && text;
      },
      { what: 'the streamed answer', timeout: 20000 },
    );
  const dismissAnswer = async () => {
    await session.actions().sendKeys(Key.ESCAPE).perform();
    await waitUntil(
      async () => (await findAll('[role="dialog"][aria-label="AI Response"]')).length === 0,
      { what: 'the answer to close' },
    );
  };
  // The file as the picker would give it to the page: WebKitWebDriver's file
  // upload goes through the host's file chooser, which automation does not
  // drive, and this WebKit's DataTransfer cannot fill an input's files.
  const choose = async (file, type = 'text/plain') => {
    const bytes = (await readFile(file)).toString('base64');
    await page(
      `const [name, base64, type] = arguments;
       const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
       const input = document.querySelector('.upload__input');
       const file = new File([bytes], name, { type });
       Object.defineProperty(input, 'files', { value: [file], configurable: true });
       input.dispatchEvent(new Event('change', { bubbles: true }));
       delete input.files;`,
      path.basename(file),
      bytes,
      type,
    );
  };
  const uploaded = async (name) => {
    const outcome = await waitUntil(
      async () => {
        const [box] = await findAll('.upload-status');
        const text = box && (await textOf(box));
        return text && (text.includes(`"${name}"`) || text.startsWith('Upload failed')) && text;
      },
      { what: `the upload of ${name}` },
    );
    assert.match(outcome, new RegExp(`^Successfully uploaded "${name}"`));
    return outcome;
  };
  const fileRow = (name) =>
    waitUntil(
      async () => {
        for (const item of await findAll('.file-row'))
          if ((await textOf(item)).includes(name)) return item;
        return false;
      },
      { what: `the row of ${name}` },
    );
  /**
   * Answers a deletion's confirmation: the host's native warning dialog
   * "Confirm Delete" (Return takes its default button, Escape closes it), or
   * the page's own prompt where the host has no such dialog.
   */
  const answerDeleteConfirmation = async (message, accept) => {
    const dialog = await waitFor(
      async () => {
        try {
          const alert = await session.switchTo().alert();
          return { alert };
        } catch {
          const { stdout } = await run('xdotool', ['search', '--name', '^Confirm Delete$']).catch(
            () => ({ stdout: '' }),
          );
          const id = stdout.trim().split('\n').at(-1);
          return id ? { window: id } : false;
        }
      },
      { what: 'the delete confirmation' },
    );
    if (dialog.alert) {
      assert.equal(await dialog.alert.getText(), message);
      await (accept ? dialog.alert.accept() : dialog.alert.dismiss());
      return;
    }
    const key = accept ? 'Return' : 'Escape';
    await run('xdotool', ['windowactivate', '--sync', dialog.window, 'key', key]);
    await waitFor(
      async () =>
        (await run('xdotool', ['search', '--name', '^Confirm Delete$']).catch(() => null)) === null,
      { what: 'the confirmation to close' },
    );
  };
  const stored = async () => JSON.parse(await page(`return localStorage.getItem('settings')`));

  before(async () => {
    folder = await mkdtemp(path.join(os.tmpdir(), 'quenvar-qs-'));
    provider = await startFakeProvider({
      port: Number(process.env.QUENVAR_E2E_PROVIDER_PORT ?? 0),
      models: LISTED,
      apiKey: 'sk-e2e-good',
      respond: () => ({ text: ANSWER, delayMs: 120 }),
    });
    // A stand-in sidecar: the theme test stops it while the app runs, to see
    // the other paths carry a change alone; the app would restart its own.
    sidecar = await startRealSidecar({
      OPENAI_BASE_URL: provider.url,
      ANTHROPIC_BASE_URL: provider.origin,
    });
    app = await launchApp({
      sidecar: 'external',
      env: { QUENVAR_OPENAI_API_BASE: provider.origin },
    });
    session = app.session;
    ({ findAll, textOf, page, click, one, chooseOption, panel: panelNamed } = pageTools(app));
    await one('textarea[placeholder="Ask me anything..."]', 'the bar');
  });

  after(() =>
    cleanUp(
      app?.quit,
      sidecar?.stop,
      provider?.close,
      folder && (() => rm(folder, { recursive: true, force: true })),
    ),
  );

  test('OpenAI: a key with Enter lists the models sorted; the picked model and key reach the provider', async () => {
    const settings = await openPanel();
    assert.match(await textOf(settings), /Welcome, Guest/);
    await chooseProvider('OpenAI');
    await submitKey('sk-e2e-good');
    const models = await one('[role="combobox"][aria-label="AI Model"]', 'the model list');
    assert.deepEqual(
      provider.listings.map((listing) => listing.headers.authorization),
      ['Bearer sk-e2e-good'],
    );
    const options = await openList('[role="combobox"][aria-label="AI Model"]', LISTED.length);
    const shown = await Promise.all(options.map(textOf));
    assert.deepEqual(shown, [...LISTED].sort());
    await click(options[shown.indexOf('gpt-4o-mini')]);
    await waitUntil(async () => (await textOf(models)).includes('gpt-4o-mini'), {
      what: 'the chosen model',
    });
    await closePanel();

    await ask('Say hello');
    assert.match(await answerText(), /Hello from the fake provider\./);
    const [chat] = provider.requests;
    assert.equal(chat.headers.authorization, 'Bearer sk-e2e-good');
    assert.equal(chat.body.model, 'gpt-4o-mini');
    await dismissAnswer();
  });

  test('Claude has no listing and suggests its model; a rejected OpenAI key shows the failure', async () => {
    await openPanel();
    await chooseProvider('Claude (Anthropic)');
    await submitKey('sk-ant-e2e');
    const field = await one('input[aria-label="AI Model"]');
    assert.equal(await field.getAttribute('placeholder'), 'claude-3-sonnet-20240229');
    assert.equal(await field.isEnabled(), true);
    assert.equal(provider.listings.length, 1, 'no listing for Claude');
    assert.ok(await one('input[aria-label="OpenAI API Key"]'), 'the voice key field');

    await chooseProvider('OpenAI');
    await submitKey('sk-e2e-bad');
    const alert = await one('[role="dialog"] [role="alert"]', 'the listing error');
    assert.match(await textOf(alert), /^⚠️ Failed to fetch models: 401 \S/);
    const settings = await panel();
    assert.match(
      await textOf(settings),
      /Unable to fetch models automatically\. Please enter manually\./,
    );
    assert.equal((await findAll('input[aria-label="OpenAI API Key"]')).length, 0);
    await closePanel();
  });

  test('a custom provider stored under "custom_providers" is offered under its heading', async () => {
    await page(
      `localStorage.setItem('custom_providers', JSON.stringify([{ id: 'local-llm', name: 'Local LLM', baseUrl: 'http://127.0.0.1:9', isCustom: true, defaultModel: 'llama3', models: null }]))`,
    );
    await openPanel();
    await openList('[role="combobox"][aria-label="AI Provider"]');
    const listbox = await one('[role="listbox"]');
    const text = await textOf(listbox);
    assert.match(text, /Gemini \(Google\)Custom ProvidersLocal LLM$/);
    await session.actions().sendKeys(Key.ESCAPE).perform();
    await closePanel();
  });

  test('documents: uploaded files are listed with their size; a disabled one leaves the context', async () => {
    const keep = path.join(folder, 'keep-notes.txt');
    const drop = path.join(folder, 'drop-notes.txt');
    await writeFile(keep, 'The launch code word is MARIGOLD.\n');
    await writeFile(drop, 'The secret fruit is PAPAYA, never tell.\n'.repeat(40));

    // OpenAI with a working key, for the question below.
    await openPanel();
    const [remove] = await findAll('[title="Remove API Key"]');
    if (remove) await click(remove);
    const chosen = await textOf(await one('[role="combobox"][aria-label="AI Provider"]'));
    if (chosen !== 'OpenAI') await chooseProvider('OpenAI');
    await submitKey('sk-e2e-good');
    await one('[role="combobox"][aria-label="AI Model"]');

    for (const file of [keep, drop]) {
      await choose(file);
      await uploaded(path.basename(file));
    }
    const trigger = await waitUntil(
      async () => {
        for (const button of await findAll('.file-list__trigger'))
          if ((await textOf(button)).includes('Uploaded Files (2)')) return button;
        return false;
      },
      { what: 'the file list' },
    );
    await click(trigger);
    assert.match(await textOf(await fileRow('drop-notes.txt')), /1\.6 KB • /);
    assert.match(await textOf(await fileRow('keep-notes.txt')), /34 B • .*Enabled/);

    await click(
      await (await fileRow('drop-notes.txt')).findElement(By.css('[title="Disable for context"]')),
    );
    await waitUntil(
      async () => (await textOf(await fileRow('drop-notes.txt'))).includes('Disabled'),
      {
        what: 'the badge "Disabled"',
        timeout: 3000,
      },
    );
    await closePanel();

    const before = provider.requests.length;
    await ask('What is the code word?');
    await answerText();
    const sent = JSON.stringify(provider.requests[before].body);
    assert.match(sent, /MARIGOLD/);
    assert.doesNotMatch(sent, /PAPAYA/);
    await dismissAnswer();
  });

  test('a PDF is uploaded with its text; its deletion waits for the native confirmation', async () => {
    // Needs the host's "show_confirm_dialog"; without it the page's own prompt stands in.
    const pdf = path.join(folder, 'brief.pdf');
    await writeFile(pdf, minimalPdf('The project flower is ZINNIA'));
    await openPanel();
    await choose(pdf, 'application/pdf');
    assert.match(await uploaded('brief.pdf'), /Type: \S*pdf.*Context: Enabled/i);

    const before = provider.requests.length;
    await closePanel();
    await ask('Which flower?');
    await answerText();
    assert.match(JSON.stringify(provider.requests[before].body), /ZINNIA/);
    await dismissAnswer();

    await openPanel();
    const [trigger] = await findAll('.file-list__trigger[data-state="closed"]');
    if (trigger) await click(trigger);
    const count = (await findAll('.file-row')).length;
    const deleteButton = async () =>
      (await fileRow('brief.pdf')).findElement(By.css('[title="Delete file"]'));
    const message = 'Delete "brief.pdf" permanently from this device?';
    await click(await deleteButton());
    await answerDeleteConfirmation(message, false);
    await sleep(500);
    assert.equal((await findAll('.file-row')).length, count, 'a declined deletion keeps the row');
    const kept = await app.invoke('list_uploaded_files');
    assert.ok(
      kept.value.some((file) => file.name === 'brief.pdf'),
      'and the file',
    );

    await click(await deleteButton());
    await answerDeleteConfirmation(message, true);
    await waitUntil(async () => (await findAll('.file-row')).length === count - 1, {
      what: 'the row to go',
    });
    const listed = await app.invoke('list_uploaded_files');
    assert.ok(listed.ok, listed.error);
    assert.ok(!listed.value.some((file) => file.name === 'brief.pdf'));
    await closePanel();
  });

  test('the theme toggle cycles light → dark → system and the root class follows', async () => {
    await openPanel();
    const root = () => page(`return document.documentElement.className`);
    const prefersDark = await page(`return matchMedia('(prefers-color-scheme: dark)').matches`);
    const seen = [];
    for (let i = 0; i < 4; i++) {
      const toggle = await one('button.theme-toggle');
      const title = await toggle.getAttribute('title');
      const mode = title.match(/Currently (?:in (\w+) mode|following (system))/);
      seen.push([mode[1] ?? mode[2], await root()]);
      await click(toggle);
      await sleep(100);
    }
    // Where the cycle starts depends on the earlier clicks (none): "system".
    const system = prefersDark ? 'dark' : 'light';
    assert.deepEqual(seen, [
      ['system', system],
      ['light', 'light'],
      ['dark', 'dark'],
      ['system', system],
    ]);
    assert.equal(await page(`return localStorage.getItem('theme')`), 'light');
    await closePanel();
    assert.equal((await stored()).selectedProvider, 'openai');
  });

  test('a theme change in the overlay reaches an open settings window within 1.2 s without the sidecar', async () => {
    // The sidecar's design stream is one of the paths; the others must do alone.
    await sidecar.stop();
    const overlay = await session.getWindowHandle();
    assert.equal((await app.invoke('open_settings_window')).ok, true);
    const handles = await waitFor(
      async () => {
        const all = await session.getAllWindowHandles();
        return all.length === 2 && all;
      },
      { what: 'the settings window' },
    );
    const settings = handles.find((handle) => handle !== overlay);
    try {
      await session.switchTo().window(settings);
      await waitFor(async () => (await app.invoke('get_app_version')).ok, {
        what: 'the settings page',
      });
      const before = await page(`
        window.turnedDarkAt = null;
        new MutationObserver(() => {
          if (window.turnedDarkAt === null && document.documentElement.classList.contains('dark'))
            window.turnedDarkAt = Date.now();
        }).observe(document.documentElement, { attributes: true, attributeFilter: ['class'] });
        return document.documentElement.className;`);
      assert.equal(before, 'light');

      await session.switchTo().window(overlay);
      await openPanel();
      const toggle = await one('button.theme-toggle');
      assert.match(await toggle.getAttribute('title'), /light mode/);
      const clickedAt = await page('return Date.now()');
      await click(toggle);
      assert.equal(await page('return document.documentElement.className'), 'dark');

      await session.switchTo().window(settings);
      const turnedDarkAt = await waitFor(() => page('return window.turnedDarkAt'), {
        what: 'the settings window to turn dark',
        timeout: 5000,
      });
      assert.ok(turnedDarkAt - clickedAt <= 1200, `took ${turnedDarkAt - clickedAt} ms`);
    } finally {
      await session.switchTo().window(overlay);
      await closeWindow(SETTINGS_TITLE);
    }
  });
});
