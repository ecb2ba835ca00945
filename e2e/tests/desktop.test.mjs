import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { cleanUp, launchApp, spawnApp, waitFor } from '../harness.mjs';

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
