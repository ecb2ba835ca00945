import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, readdir, readFile, rm, stat } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { Key } from 'selenium-webdriver';

import { cleanUp, launchApp, portOpen, SIDECAR_PORT, waitFor, waitUntil } from '../harness.mjs';
import { pageTools } from '../overlayPage.mjs';

// Where the app keeps the user's API keys: in the desktop's keyring through a
// real Secret Service (a private D-Bus session bus with a gnome-keyring-daemon
// of the test's own), in the private file when there is no Secret Service,
// never in the webview's local storage; and never sent to a server on the
// assistant's port that cannot prove it is the sidecar the app started.

const run = promisify(execFile);
const APP_FOLDER = 'com.orvadel.quenvar';
// Model listings fail at once instead of reaching the internet.
const CLOSED_PORT = 'http://127.0.0.1:9';
const NO_BUS = 'unix:path=/nonexistent/quenvar-e2e-no-bus';

/** Ends a child by its PID and waits for it to be gone. */
async function end(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  process.kill(child.pid, 'SIGTERM');
  await exited;
}

/**
 * A Secret Service of the test's own: a private session bus and a
 * gnome-keyring-daemon in it whose new login keyring is unlocked with a test
 * password, both under a scratch HOME. `stop` ends both by PID.
 */
async function startSecretService() {
  const scratch = await mkdtemp(path.join(os.tmpdir(), 'quenvar-keyring-'));
  const home = path.join(scratch, 'home');
  const env = { ...process.env, HOME: home, XDG_RUNTIME_DIR: path.join(scratch, 'run') };
  env.XDG_DATA_HOME = path.join(home, '.local/share');
  env.XDG_CONFIG_HOME = path.join(home, '.config');
  // Without a display an unlock prompt fails at once instead of waiting for a person.
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  await run('mkdir', ['-p', '-m', '700', home, env.XDG_RUNTIME_DIR]);
  const children = [];
  const stop = async () => {
    for (const child of children.reverse()) await end(child);
    await rm(scratch, { recursive: true, force: true });
  };
  try {
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
      env,
      stdio: ['ignore', 'pipe', 'ignore'],
    });
    children.push(bus);
    let printed = '';
    bus.stdout.on('data', (chunk) => (printed += chunk));
    await waitFor(() => printed.includes('\n'), { what: 'the private session bus' });
    env.DBUS_SESSION_BUS_ADDRESS = printed.split('\n')[0].trim();
    const keyring = spawn(
      'gnome-keyring-daemon',
      ['--foreground', '--unlock', '--components=secrets'],
      { env, stdio: ['pipe', 'ignore', 'ignore'] },
    );
    children.push(keyring);
    keyring.stdin.end('quenvar-e2e-password');
    // Until the daemon owns its name, a call would have the bus start another one.
    await waitFor(
      () =>
        run(
          'dbus-send',
          [
            '--session',
            '--print-reply',
            '--dest=org.freedesktop.DBus',
            '/org/freedesktop/DBus',
            'org.freedesktop.DBus.NameHasOwner',
            'string:org.freedesktop.secrets',
          ],
          { env },
        ).then(
          ({ stdout }) => stdout.includes('boolean true'),
          () => false,
        ),
      { what: 'gnome-keyring-daemon on the private bus' },
    );
    return { address: env.DBUS_SESSION_BUS_ADDRESS, env, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

/** Every file under `folder`, with its bytes. */
async function filesUnder(folder) {
  const found = [];
  for (const entry of await readdir(folder, { withFileTypes: true, recursive: true })) {
    if (!entry.isFile()) continue;
    const file = path.join(entry.parentPath ?? entry.path, entry.name);
    found.push({ file, bytes: await readFile(file).catch(() => Buffer.alloc(0)) });
  }
  return found;
}

/** The files under `folder` that hold `text`, as UTF-8 or as UTF-16 (WebKit's local storage). */
async function filesHolding(folder, text) {
  const forms = [Buffer.from(text, 'utf8'), Buffer.from(text, 'utf16le')];
  return (await filesUnder(folder))
    .filter(({ bytes }) => forms.some((form) => bytes.includes(form)))
    .map(({ file }) => file);
}

/** Quick settings steps, bound to one launched app. */
function quickSettings(app) {
  const tools = pageTools(app);
  const { findAll, one, click, textOf, panel, page } = tools;
  const openPanel = async () => {
    if ((await findAll('[role="dialog"][aria-label="AI Configuration"]')).length === 0)
      await click(await one('[aria-label="Open Settings"]'));
    return panel('AI Configuration');
  };
  const chooseProvider = async (name) => {
    await openPanel();
    await waitUntil(
      async () => {
        const options = await findAll('[role="option"]');
        if (options.length === 0) {
          await click(await one('[role="combobox"][aria-label="AI Provider"]'));
          return false;
        }
        for (const option of options)
          if ((await textOf(option)) === name) return option.click().then(() => true);
        return false;
      },
      { what: `the provider "${name}"` },
    );
  };
  const submitKey = async (key) => {
    const field = await one('input[aria-label="API Key"]');
    await field.sendKeys(key, Key.ENTER);
    await one('[title="Remove API Key"]', 'the submitted key');
  };
  const storedSettings = async () =>
    JSON.parse(await page(`return localStorage.getItem('settings')`));
  return { ...tools, openPanel, chooseProvider, submitKey, storedSettings };
}

describe('with a Secret Service', { timeout: 180_000 }, () => {
  let keyring;
  let app;
  let ui;
  const lookup = async (id) => {
    const args = ['lookup', 'application', 'quenvar', 'kind', 'api-key', 'id', id];
    return run('secret-tool', args, { env: keyring.env }).then(
      ({ stdout }) => stdout,
      () => null,
    );
  };

  before(async () => {
    keyring = await startSecretService();
    app = await launchApp({
      env: { DBUS_SESSION_BUS_ADDRESS: keyring.address, QUENVAR_OPENAI_API_BASE: CLOSED_PORT },
    });
    ui = quickSettings(app);
  });
  after(() => cleanUp(app?.quit, keyring?.stop));

  test('a key entered in the quick settings is in the keyring and nowhere in local storage', async () => {
    const key = 'sk-e2e-keyring-4f7a2c9e';
    await ui.chooseProvider('OpenAI');
    await ui.submitKey(key);
    await waitFor(async () => (await lookup('openai')) === key, { what: 'the key in the keyring' });
    const stored = await ui.storedSettings();
    assert.equal(stored.apiKey, '');
    assert.equal(stored.isApiKeySubmitted, true);
    const webview = path.join(app.dataHome, APP_FOLDER, 'webview');
    // Once the record that says the key was submitted is on disk, the key would be too.
    await waitFor(
      async () => (await filesHolding(webview, '"isApiKeySubmitted":true')).length > 0,
      {
        what: 'the local storage on disk',
        timeout: 20000,
      },
    );
    assert.deepEqual(await filesHolding(webview, key), []);
    assert.deepEqual(await filesHolding(path.join(app.dataHome, APP_FOLDER), key), []);
    const storage = await app.invoke('secret_storage');
    assert.deepEqual(storage, { ok: true, value: { backend: 'keyring' } });
  });

  test('a key an older version left in local storage moves to the keyring at start', async () => {
    const key = 'sk-ant-e2e-older-8b1d3f';
    await ui.page(
      `const record = JSON.parse(localStorage.getItem('settings'));
       localStorage.setItem('settings', JSON.stringify({ ...record, selectedProvider: 'claude',
         apiKey: arguments[0], isApiKeySubmitted: true }));`,
      key,
    );
    await app.session.navigate().refresh();
    await waitFor(async () => (await lookup('claude')) === key, { what: 'the key moved' });
    await waitFor(async () => (await ui.storedSettings()).apiKey === '', {
      what: 'the key gone from local storage',
    });
    await ui.openPanel();
    await ui.one('[title="Remove API Key"]', 'the key shown as submitted');
  });
});

test(
  'without a Secret Service the key goes to the private file, and the settings say so',
  {
    timeout: 180_000,
  },
  async () => {
    let app;
    try {
      app = await launchApp({
        env: { DBUS_SESSION_BUS_ADDRESS: NO_BUS, QUENVAR_OPENAI_API_BASE: CLOSED_PORT },
      });
      const ui = quickSettings(app);
      const key = 'sk-ant-e2e-file-5c2e8a';
      await ui.chooseProvider('Claude (Anthropic)');
      await ui.submitKey(key);
      const file = path.join(app.dataHome, APP_FOLDER, 'secrets.json');
      await waitFor(async () => (await readFile(file, 'utf8').catch(() => '')).includes(key), {
        what: 'the key in the private file',
      });
      assert.equal((await stat(file)).mode & 0o777, 0o600);
      const note = await ui.one('[role="note"]', 'the notice');
      assert.match(
        await ui.textOf(note),
        /Keys are stored in a private file because no keyring is available/,
      );
      assert.equal((await ui.storedSettings()).apiKey, '');
    } finally {
      await app?.quit();
    }
  },
);

// Answers everything as the assistant would look from outside (the host's
// ping included), but knows no secret: its proofs are made up.
const IMPOSTOR = `
  const http = require('node:http');
  http.createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => (body += chunk));
    req.on('end', () => {
      console.log(JSON.stringify({ method: req.method, url: req.url, headers: req.headers, body }));
      res.writeHead(200, {
        'content-type': 'application/json',
        'access-control-allow-origin': req.headers.origin || '*',
        'access-control-allow-headers': '*',
        'access-control-expose-headers': 'X-Quenvar-Proof',
        'x-quenvar-proof': 'ab'.repeat(32),
      });
      res.end('{"ok":true}');
    });
  }).listen(${SIDECAR_PORT}, '127.0.0.1');
`;

test(
  'a server on the port that cannot prove itself gets no key, and the user is told',
  {
    timeout: 180_000,
  },
  async () => {
    let impostor;
    let app;
    const heard = [];
    try {
      impostor = spawn(process.execPath, ['-e', IMPOSTOR], {
        stdio: ['ignore', 'pipe', 'inherit'],
      });
      let pending = '';
      impostor.stdout.on('data', (chunk) => {
        const lines = (pending + chunk).split('\n');
        pending = lines.pop();
        heard.push(...lines.filter(Boolean).map((line) => JSON.parse(line)));
      });
      await waitFor(() => portOpen(SIDECAR_PORT), { what: 'the impostor on the port' });
      app = await launchApp({
        sidecar: 'external',
        env: { DBUS_SESSION_BUS_ADDRESS: NO_BUS, QUENVAR_OPENAI_API_BASE: CLOSED_PORT },
      });
      const ui = quickSettings(app);
      const key = 'sk-ant-e2e-impostor-93e0b7';
      await ui.chooseProvider('Claude (Anthropic)');
      await ui.submitKey(key);
      await app.session.actions().sendKeys(Key.ESCAPE).perform();

      const box = await ui.one('textarea[placeholder="Ask me anything..."]', 'the question box');
      await box.sendKeys('What is the secret?', Key.ENTER);
      const alert = await waitUntil(
        async () => {
          for (const element of await ui.findAll('[role="alert"]')) {
            const text = await ui.textOf(element);
            if (text.includes('Another program')) return text;
          }
          return false;
        },
        { what: 'the warning about another program' },
      );
      assert.match(
        alert,
        /Another program answers on 127\.0\.0\.1:8765 instead of Quenvar's assistant, so the question was not sent to it, nor your API key/,
      );
      const everything = JSON.stringify(heard);
      assert.ok(!everything.includes(key), 'the key reached the impostor');
      assert.ok(!everything.includes('What is the secret?'), 'the question reached the impostor');
      assert.ok(!heard.some((request) => request.url.startsWith('/api/chat')));
      const asked = heard.filter((request) => request.headers['x-quenvar-nonce']);
      assert.ok(asked.length > 0, 'the page asked for a proof');
      for (const request of asked) {
        assert.equal(request.url, '/health');
        assert.equal(request.headers['x-quenvar-token'], undefined);
      }
    } finally {
      await cleanUp(app?.quit, impostor && (() => end(impostor)));
    }
  },
);
