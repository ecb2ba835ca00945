import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { chmod, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { Key } from 'selenium-webdriver';

import { cleanUp, launchApp, spawnApp, waitFor, waitUntil } from '../harness.mjs';
import { pageTools } from '../overlayPage.mjs';

const run = promisify(execFile);

// The desktop around the overlay: the global shortcut and a second start.
describe('the overlay on the desktop', () => {
  let app;
  before(async () => {
    app = await launchApp();
    await app.waitForOutput('[shortcut] <Ctrl><Alt>space brings the overlay forward');
  });
  after(() => cleanUp(() => app?.quit()));

  const pressShortcut = () => run('xdotool', ['key', '--clearmodifiers', 'ctrl+alt+space']);
  const visible = async () => (await app.invoke('window.is_visible')).value;
  const boxFocused = async () =>
    (
      await app.evaluate(
        `return document.activeElement?.matches('.question-box__input') && document.hasFocus();`,
      )
    ).value;

  test('the shortcut puts the focus in the question box, then hides and brings back the overlay', async () => {
    await app.evaluate(`document.activeElement?.blur();`);
    await pressShortcut();
    await waitFor(boxFocused, { what: 'the question box to have the focus' });

    await pressShortcut();
    await waitFor(async () => !(await visible()), { what: 'the overlay to hide' });

    await pressShortcut();
    await waitFor(async () => (await visible()) && (await boxFocused()), {
      what: 'the overlay back with the focus in the question box',
    });
  });

  test('starting Quenvar again brings the running overlay forward instead', async () => {
    await pressShortcut(); // hide it first
    await waitFor(async () => !(await visible()), { what: 'the overlay to hide' });
    const second = await spawnApp({ sidecar: 'none' });
    try {
      const { code } = await Promise.race([
        second.exited,
        new Promise((_, reject) => setTimeout(() => reject(new Error('still running')), 10000)),
      ]);
      assert.equal(code, 0);
      assert.match(second.output(), /Quenvar is already running; brought its overlay forward/);
      await waitFor(visible, { what: 'the running overlay to show' });
    } finally {
      await second.stop();
    }
  });
});

describe('without a recent enough Node.js', () => {
  let app;
  let bin;
  before(async () => {
    // A "node" that is too old, first on the app's PATH.
    bin = await mkdtemp(path.join(os.tmpdir(), 'quenvar-old-node-'));
    await writeFile(path.join(bin, 'node'), '#!/bin/sh\necho v18.19.0\n');
    await chmod(path.join(bin, 'node'), 0o755);
    app = await launchApp({ sidecar: 'own', env: { PATH: `${bin}:${process.env.PATH}` } });
  });
  after(() =>
    cleanUp(
      () => app?.quit(),
      () => rm(bin, { recursive: true, force: true }),
    ),
  );

  test('the app starts, and a question shows what is missing and how to install it', async () => {
    const { find, findAll, textOf } = pageTools(app);
    const box = await waitUntil(
      async () =>
        (
          await findAll(
            'textarea[placeholder="The assistant cannot start. Ask anything to see why."]',
          )
        )[0],
      { what: 'the question box to say the assistant cannot start' },
    );
    await box.sendKeys('Are you there?', Key.ENTER);
    const alert = await waitUntil(async () => (await findAll('[role="alert"]'))[0], {
      what: 'the error box',
    });
    const message = await textOf(alert);
    assert.match(message, /The assistant needs Node\.js 20 or newer; this system has v18\.19\.0\./);
    assert.match(message, /Install Node\.js 20 or newer/);
    assert.ok(await find('.question-box__input'));
  });
});
