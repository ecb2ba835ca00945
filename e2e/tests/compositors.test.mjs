import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtemp } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { Key } from 'selenium-webdriver';

import {
  OVERLAY_TITLE,
  cleanUp,
  launchApp,
  removeTestFolder,
  sleep,
  waitFor,
  waitUntil,
  windowGeometry,
} from '../harness.mjs';
import { overlayHeightSettles, pageTools } from '../overlayPage.mjs';
import {
  captureRoot,
  compareRegion,
  darkening,
  makeBusyWallpaper,
  screenSize,
  setWallpaper,
} from '../rootPixels.mjs';

// The transparent overlay as the screen shows it under real compositors, with
// a busy wallpaper behind it: each suite runs on a desktop of its own (a
// private display with openbox and the compositor, from run-display.sh) and
// compares the root window's pixels with the wallpaper's.

const COMPOSITORS = [
  { name: 'xcompmgr', command: 'xcompmgr -c' },
  { name: 'picom', command: 'picom --config /dev/null --backend xrender --shadow' },
  // A 2x monitor: the window's sizes in physical pixels are twice the page's.
  { name: 'xcompmgr on a 2x monitor', command: 'xcompmgr -c', scale: 2 },
];

const RUN_DISPLAY = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../run-display.sh');

/**
 * A private desktop with `command` as its compositor. Its shell lives until
 * its input closes, so the desktop goes down with this process however the
 * test ends; run-display.sh then stops what it started.
 */
async function startDesktop(command) {
  const child = spawn(RUN_DISPLAY, ['sh', '-c', 'echo "display $DISPLAY"; exec cat >/dev/null'], {
    env: { ...process.env, QUENVAR_COMPOSITOR: command },
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  let output = '';
  child.stdout.on('data', (data) => (output += data));
  const stop = async () => {
    child.stdin.end();
    await exited;
    child.stdout.destroy();
  };
  try {
    const display = await waitFor(() => output.match(/display (:\d+)/)?.[1], {
      what: 'the private display',
    });
    return { display, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

// The panel's own shadow reaches this far below it; further down the page is
// transparent and the wallpaper must show unchanged.
const PANEL_SHADOW = 48;
// The compositor's own shadow around the window's box (picom's is 12 px
// across, offset by 15) darkens this far around the collapsed window.
const COMPOSITOR_SHADOW = 32;
// A frame around the window: whatever the compositor draws around it.
const AROUND = 40;

const describeRegion = ({ examples, ...counts }) =>
  JSON.stringify({ ...counts, examples: examples.slice(0, 3) });

/** Below the open panel: the wallpaper, no white or black, a shadow fading out softly. */
function checkOpenPanel(shot, wallpaper, box, scale) {
  const { window } = box;
  const bottom = box.y + box.height;
  const reach = PANEL_SHADOW * scale;
  const below = compareRegion(shot, wallpaper, {
    x: window.x,
    y: bottom + reach,
    width: window.width,
    height: window.y + window.height - bottom - reach,
  });
  assert.ok(below.pixels > 100 * window.width, `too little below the panel: ${below.pixels} px`);
  assert.equal(
    below.white + below.black,
    0,
    `white or black below the panel: ${describeRegion(below)}`,
  );
  assert.ok(
    below.differing <= below.pixels / 1000,
    `not the wallpaper below the panel: ${describeRegion(below)}`,
  );

  for (const x of [box.x + box.width / 4, box.x + box.width / 2, box.x + (3 * box.width) / 4]) {
    const column = Math.round(x);
    const profile = [];
    for (let y = bottom; y < bottom + reach; y++)
      profile.push(darkening(shot, wallpaper, column, y));
    const shown = profile.map((value) => value.toFixed(2)).join(' ');
    const steps = profile.slice(1).map((value, i) => Math.abs(value - profile[i]));
    assert.ok(
      Math.max(...steps) < 0.2,
      `a hard shadow edge below the panel at x ${column}: ${shown}`,
    );
    assert.ok(Math.max(...profile) < 0.6, `a dark band below the panel at x ${column}: ${shown}`);
    assert.ok(Math.abs(profile.at(-1)) < 0.05, `the shadow has not faded at x ${column}: ${shown}`);
  }
}

/**
 * Where the open window was, once it has shrunk back to the bar: the
 * wallpaper, except the compositor's shadow of the bar right below it, which
 * may only darken it (a stale frame of the light panel would lighten it).
 */
function checkVacated(shot, wallpaper, window, scale) {
  const collapsedBottom = window.y + 54 * scale;
  const frame = {
    x: window.x - AROUND,
    y: collapsedBottom,
    width: window.width + 2 * AROUND,
    height: window.height - 54 * scale + AROUND,
  };
  const beyondShadow = compareRegion(shot, wallpaper, {
    ...frame,
    y: frame.y + COMPOSITOR_SHADOW,
    height: frame.height - COMPOSITOR_SHADOW,
  });
  assert.equal(
    beyondShadow.differing,
    0,
    `stale pixels where the panel was: ${describeRegion(beyondShadow)}`,
  );
  const lighter = [];
  for (let y = frame.y; y < frame.y + COMPOSITOR_SHADOW; y++) {
    for (let x = frame.x; x < frame.x + frame.width; x++) {
      if (darkening(shot, wallpaper, x, y) < -0.05) lighter.push({ x, y });
    }
  }
  assert.deepEqual(lighter.slice(0, 3), [], `${lighter.length} stale light pixels below the bar`);
}

// One wallpaper for every desktop of the file: its file and its pixels.
let folder;
let background;
before(async () => {
  folder = await mkdtemp(path.join(os.tmpdir(), 'quenvar-compositor-'));
});
after(() => folder && removeTestFolder(folder));

for (const { name, command, scale = 1 } of COMPOSITORS) {
  describe(`the overlay under ${name}`, { timeout: 150_000 }, () => {
    let desktop;
    let app;
    let tools;
    const outerDisplay = process.env.DISPLAY;

    before(async () => {
      desktop = await startDesktop(command);
      process.env.DISPLAY = desktop.display;
      background ??= await makeBusyWallpaper(folder, await screenSize());
      await setWallpaper(background.file);
      app = await launchApp({ env: scale === 1 ? {} : { GDK_SCALE: String(scale) } });
      tools = pageTools(app);
      await heightSettles(54);
      overlayPlace = await windowGeometry(OVERLAY_TITLE);
    });

    after(() =>
      cleanUp(app?.quit, desktop?.stop, () => {
        process.env.DISPLAY = outerDisplay;
      }),
    );

    const heightSettles = (height) =>
      waitUntil(async () => (await windowGeometry(OVERLAY_TITLE)).height === height * scale, {
        what: `the overlay at ${height} px high`,
      });
    const openRecent = async () => {
      await tools.click(await tools.find('[aria-label="View All Chat History"]'));
      const panel = await tools.panel('Recent Conversations');
      await heightSettles(600);
      return panel;
    };
    const closeRecent = async () => {
      await (await tools.find('textarea')).sendKeys(Key.ESCAPE);
      await tools.panelGone('Recent Conversations');
      await heightSettles(54);
    };
    // The panel's box on the screen, once its opening animation has ended.
    const panelBox = async () => {
      const window = await windowGeometry(OVERLAY_TITLE);
      const rect = await tools.page(
        `const box = document.querySelector('[role="dialog"][aria-label="Recent Conversations"]')
           .getBoundingClientRect();
         return { x: box.x, y: box.y, width: box.width, height: box.height };`,
      );
      return {
        window,
        x: window.x + Math.round(rect.x * scale),
        y: window.y + Math.round(rect.y * scale),
        width: Math.round(rect.width * scale),
        height: Math.round(rect.height * scale),
      };
    };
    // The screen around the overlay's place, wide enough for its open size and what
    // the compositor draws around it (a whole screen takes long to read).
    let overlayPlace;
    const area = () => ({
      x: overlayPlace.x - 2 * AROUND,
      y: 0,
      width: overlayPlace.width + 4 * AROUND,
      height: overlayPlace.y + 600 * scale + 2 * AROUND,
    });
    // The compositor repaints on its own schedule (and fades); give it time.
    const settled = () => sleep(1000);

    test('below an open panel the wallpaper shows through, and the panel casts a soft shadow', async () => {
      await openRecent();
      await settled();
      checkOpenPanel(
        await captureRoot(area(), `${name}-open`),
        background.pixels,
        await panelBox(),
        scale,
      );
      await closeRecent();
    });

    test('the window shrinks and grows panel after panel without leaving a stale frame', async () => {
      for (let cycle = 0; cycle < 3; cycle++) {
        await openRecent();
        await settled();
        const box = await panelBox();
        checkOpenPanel(await captureRoot(area()), background.pixels, box, scale);
        await closeRecent();
        await settled();
        checkVacated(
          await captureRoot(area(), `${name}-closed-${cycle}`),
          background.pixels,
          box.window,
          scale,
        );
      }
      // Back and forth without waiting for the compositor in between.
      const window = await windowGeometry(OVERLAY_TITLE);
      for (let quick = 0; quick < 2; quick++) {
        await openRecent();
        await closeRecent();
      }
      await settled();
      const shot = await captureRoot(area(), `${name}-closed-quickly`);
      checkVacated(shot, background.pixels, { ...window, height: 600 * scale }, scale);
    });
  });
}
