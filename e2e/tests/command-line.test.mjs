import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import {
  OVERLAY_TITLE,
  cleanUp,
  launchApp,
  spawnApp,
  waitFor,
  windowGeometry,
} from '../harness.mjs';
import { pageTools } from '../overlayPage.mjs';

const run = promisify(execFile);

const overlayShown = () =>
  run('xdotool', ['search', '--onlyvisible', '--name', `^${OVERLAY_TITLE}$`]).then(
    ({ stdout }) => stdout.trim() !== '',
    () => false,
  );

/** Runs `quenvar ARGS...` beside the running app: it hands over and ends. */
async function quenvar(...args) {
  const second = await spawnApp({ sidecar: 'none', args });
  try {
    const { code } = await Promise.race([
      second.exited,
      new Promise((_, reject) => setTimeout(() => reject(new Error('still running')), 10000)),
    ]);
    assert.equal(code, 0, second.output());
    assert.match(second.output(), /Quenvar is already running; /);
    return second.output();
  } finally {
    await second.stop();
  }
}

const boxValue = (app) =>
  app
    .evaluate(`return document.querySelector('.question-box__input')?.value ?? null;`)
    .then(({ value }) => value);

const boxFocused = (app) =>
  app
    .evaluate(
      `return document.activeElement?.matches('.question-box__input') && document.hasFocus();`,
    )
    .then(({ value }) => value);

// `quenvar toggle` and `quenvar ask`, as a shortcut of the desktop's own runs
// them: a second process reaches the running app through its instance socket.
describe('quenvar toggle and quenvar ask beside the running app', () => {
  let app;
  before(async () => {
    app = await launchApp();
    await pageTools(app).one('.question-box__input');
  });
  after(() => cleanUp(() => app?.quit()));

  const visible = async () => (await app.invoke('window.is_visible')).value;

  test('toggle puts the focus in the question box, then hides and brings back the overlay', async () => {
    await app.evaluate(`document.activeElement?.blur();`);
    // The page listens a moment after it shows; a toggle while the box is not
    // focused only focuses it, so a lost first one is repeated.
    await waitFor(
      async () => {
        assert.match(await quenvar('toggle'), /toggled its overlay/);
        return waitFor(() => boxFocused(app), { timeout: 2000 }).then(
          () => true,
          () => false,
        );
      },
      { what: 'the question box to have the focus', timeout: 20000 },
    );

    const placed = await windowGeometry(OVERLAY_TITLE);
    await quenvar('toggle');
    await waitFor(async () => !(await visible()), { what: 'the overlay to hide' });

    await quenvar('toggle');
    await waitFor(async () => (await visible()) && (await boxFocused(app)), {
      what: 'the overlay back with the focus in the question box',
    });
    // Back where it was: the window manager places a window mapped anew
    // wherever it puts new ones (openbox: the middle of the screen).
    assert.deepEqual(await windowGeometry(OVERLAY_TITLE), placed);
  });

  test('ask opens the hidden overlay with the text in the question box, ready to send', async () => {
    await quenvar('toggle');
    await waitFor(async () => !(await visible()), { what: 'the overlay to hide' });

    assert.match(
      await quenvar('ask', 'What is on', 'my screen?'),
      /put the question in its question box/,
    );
    await waitFor(async () => (await boxValue(app)) === 'What is on my screen?', {
      what: 'the asked text in the question box',
    });
    assert.ok(await visible());
    await waitFor(() => boxFocused(app), { what: 'the focus in the question box' });
    const caret = await app.evaluate(
      `const box = document.querySelector('.question-box__input');
       return [box.selectionStart, box.selectionEnd];`,
    );
    assert.deepEqual(caret.value, [21, 21]);

    // A later question replaces the text; lines stay lines.
    await quenvar('ask', 'First line\nsecond line');
    await waitFor(async () => (await boxValue(app)) === 'First line\nsecond line', {
      what: 'the second asked text',
    });
  });
});

describe('quenvar ask and quenvar toggle with no Quenvar running', () => {
  test('ask starts the app with the text in the question box', async () => {
    const app = await launchApp({ args: ['ask', 'Asked before the app ran'] });
    try {
      await waitFor(async () => (await boxValue(app)) === 'Asked before the app ran', {
        what: 'the asked text in the question box of the new app',
      });
      assert.ok((await app.invoke('window.is_visible')).value);
    } finally {
      await app.quit();
    }
  });

  test('toggle starts the app, shown', async () => {
    const started = await spawnApp({ args: ['toggle'] });
    try {
      await waitFor(overlayShown, {
        what: 'the overlay of the app toggle started',
        timeout: 20000,
      });
      assert.doesNotMatch(started.output(), /already running/);
    } finally {
      await started.stop();
    }
  });

  test('a wrong command line says how to use it', async () => {
    for (const [args, usage] of [
      [['ask'], 'usage: quenvar ask TEXT'],
      [['toggle', 'now'], 'usage: quenvar toggle'],
    ]) {
      const wrong = await spawnApp({ sidecar: 'none', args });
      try {
        const { code } = await wrong.exited;
        assert.equal(code, 2);
        assert.match(wrong.output(), new RegExp(usage));
      } finally {
        await wrong.stop();
      }
    }
  });
});
