import assert from 'node:assert/strict';
import { chmod, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { AUTH_TITLE, launchApp, waitFor, windowExists } from '../harness.mjs';

async function switchToWindowAt(session, suffix) {
  const handle = await waitFor(
    async () => {
      for (const candidate of await session.getAllWindowHandles()) {
        await session.switchTo().window(candidate);
        if ((await session.getCurrentUrl()).endsWith(suffix)) return candidate;
      }
      return false;
    },
    { what: `a page at ${suffix}` },
  );
  return handle;
}

describe('links, sign-in window events and the update check', () => {
  let app;
  let folder;
  let opened;
  let feed;
  before(async () => {
    folder = await mkdtemp(path.join(os.tmpdir(), 'quenvar-links-'));
    opened = path.join(folder, 'opened.txt');
    const browser = path.join(folder, 'browser.sh');
    await writeFile(browser, `#!/bin/sh\necho "$1" >> "${opened}"\n`);
    await chmod(browser, 0o755);
    feed = http.createServer((_, res) => {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify({ tag_name: 'v0.2.0', name: 'Quenvar 0.2.0' }));
    });
    await new Promise((resolve) => feed.listen(0, '127.0.0.1', resolve));
    app = await launchApp({
      env: {
        BROWSER: browser,
        QUENVAR_UPDATE_ENDPOINT: `http://127.0.0.1:${feed.address().port}/latest`,
      },
    });
  });
  after(async () => {
    await app?.quit();
    feed?.close();
    await rm(folder, { recursive: true, force: true });
  });

  test('a target="_blank" link to another site opens in the browser, not in a webview', async () => {
    const { session } = app;
    await session.executeScript(`
      const link = document.createElement('a');
      link.href = 'https://example.com/docs?q=1';
      link.target = '_blank';
      link.id = 'outside-link';
      link.textContent = 'docs';
      const button = document.createElement('button');
      button.id = 'outside-popup';
      button.textContent = 'popup';
      button.onclick = () => window.open('https://example.org/popup');
      const box = document.createElement('div');
      box.style.cssText = 'position:fixed;top:0;left:0;z-index:99999;background:#fff';
      box.append(link, button);
      document.body.append(box);`);
    // Real clicks: pages may open new windows only on a user gesture.
    await session.findElement({ id: 'outside-link' }).click();
    await session.findElement({ id: 'outside-popup' }).click();
    const lines = await waitFor(
      async () => {
        const text = await readFile(opened, 'utf8').catch(() => '');
        const all = text.trim().split('\n').filter(Boolean);
        return all.length === 2 && all;
      },
      { what: 'the browser to be asked twice' },
    );
    assert.deepEqual(lines.sort(), ['https://example.com/docs?q=1', 'https://example.org/popup']);
    assert.equal((await session.getAllWindowHandles()).length, 1);
    assert.match(await session.getCurrentUrl(), /^quenvar:\/\/localhost\//);
  });

  test('the overlay checks the release feed', async () => {
    assert.deepEqual(await app.invoke('updater.check'), {
      ok: true,
      value: { available: true, currentVersion: '0.1.1', version: 'v0.2.0' },
    });
  });

  test('the sign-in window may use events but not window queries', async () => {
    const { session } = app;
    const overlay = await session.getWindowHandle();
    assert.equal((await app.invoke('open_auth_window')).ok, true);
    await waitFor(() => windowExists(AUTH_TITLE), {
      what: 'the sign-in window',
    });
    await switchToWindowAt(session, '/auth');
    await waitFor(async () => (await app.invoke('get_app_version')).ok, {
      what: 'sign-in page',
    });

    assert.deepEqual(await app.invoke('window.list'), {
      ok: false,
      error: 'window.list not allowed on window "auth"',
    });
    const received = await app.evaluate(`
      const bridge = window.__QUENVAR_BRIDGE__;
      const got = new Promise((resolve) => bridge.listen('window-test-ping', (e) => resolve(e)));
      await new Promise((resolve) => setTimeout(resolve, 50));
      await bridge.emit('window-test-ping', { user: 'ada' });
      return await got;`);
    assert.deepEqual(received, {
      ok: true,
      value: { event: 'window-test-ping', payload: { user: 'ada' } },
    });

    // Closed from the overlay: a page that closes its own window may lose the
    // driver's read of the script result.
    await session.switchTo().window(overlay);
    assert.equal((await app.invoke('close_auth_window')).ok, true);
    await waitFor(async () => !(await windowExists(AUTH_TITLE)), {
      what: 'sign-in window closed',
    });
    assert.deepEqual(await app.invoke('window.list'), {
      ok: true,
      value: ['main'],
    });
  });
});
