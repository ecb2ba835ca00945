import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  OVERLAY_TITLE,
  SIDECAR_PORT,
  SETTINGS_TITLE,
  closeWindow,
  launchApp,
  spawnApp,
  waitFor,
  webProcesses,
  windowExists,
  windowGeometry,
} from '../harness.mjs';

// The test display is 2880 x 1800 physical pixels (run.sh).
const SCREEN_WIDTH = 2880;

async function settled(title, expected) {
  return waitFor(
    async () => {
      const geometry = await windowGeometry(title);
      return Object.entries(expected).every(([key, value]) => geometry[key] === value) && geometry;
    },
    { what: `${title} at ${JSON.stringify(expected)}` },
  ).catch(async (error) => {
    throw new Error(`${error.message}; last seen ${JSON.stringify(await windowGeometry(title))}`);
  });
}

describe('overlay at scale 1', () => {
  let app;
  before(async () => {
    app = await launchApp();
  });

  test('the overlay page itself leaves the strip collapsed', async () => {
    await settled(OVERLAY_TITLE, { height: 54 });
    await app.useQuietPage();
  });
  after(async () => app?.quit());

  test('sits at the top centre, 700 x 54, and answers get_app_version', async () => {
    await settled(OVERLAY_TITLE, {
      x: (SCREEN_WIDTH - 700) / 2,
      y: 54,
      width: 700,
      height: 54,
    });
    assert.deepEqual(await app.invoke('get_app_version'), {
      ok: true,
      value: '0.1.1',
    });
  });

  test('set_window_height grows and shrinks at the bottom edge', async () => {
    assert.deepEqual(await app.invoke('set_window_height', { height: 600 }), {
      ok: true,
      value: null,
    });
    await settled(OVERLAY_TITLE, { x: 1090, y: 54, width: 700, height: 600 });
    assert.deepEqual(await app.invoke('set_window_height', { height: 54 }), {
      ok: true,
      value: null,
    });
    await settled(OVERLAY_TITLE, { x: 1090, y: 54, width: 700, height: 54 });
  });

  test('bad arguments and unknown commands are refused before anything runs', async () => {
    const refused = await app.invoke('set_window_height', { height: -5 });
    assert.equal(refused.ok, false);
    assert.match(refused.error, /height.*set_window_height/);
    assert.match((await app.invoke('Get_App_Version')).error, /not found/);
    await settled(OVERLAY_TITLE, { height: 54 });
  });

  test('the page gets typed arrays through as bytes and framework queries within its grant', async () => {
    const windows = await app.invoke('window.list');
    assert.deepEqual(windows, { ok: true, value: ['main'] });
    const refused = await app.invoke('opener.open_url', {
      url: 'file:///etc/passwd',
    });
    assert.deepEqual(refused, {
      ok: false,
      error: 'Not allowed to open url file:///etc/passwd',
    });

    const uploaded = await app.evaluate(`
      const bytes = new TextEncoder().encode('typed array bytes');
      return window.__QUENVAR_BRIDGE__.invoke('upload_file', { fileData: bytes, filename: 'note.txt' });`);
    assert.equal(uploaded.ok, true, uploaded.error);
    assert.equal(uploaded.value.content, 'typed array bytes');
    assert.equal(uploaded.value.size, 17);
  });

  test('pages load no remote image and connect only to the sidecar and the configured APIs', async () => {
    const seen = await app.evaluate(`
      const violations = [];
      document.addEventListener('securitypolicyviolation', (event) =>
        violations.push(event.effectiveDirective + ' ' + event.blockedURI));
      const image = new Image();
      image.src = 'http://127.0.0.1:9/leak.png?secret=1';
      document.body.append(image);
      // The stub sidecar drops connections; what matters is which the policy refuses.
      const reach = (address) => fetch(address).catch(() => {});
      await reach('http://127.0.0.1:${SIDECAR_PORT}/health');
      await reach('http://127.0.0.1:9/leak');
      await new Promise((resolve) => setTimeout(resolve, 300));
      image.remove();
      return violations.sort();`);
    assert.equal(seen.ok, true, seen.error);
    assert.deepEqual(seen.value, [
      'connect-src http://127.0.0.1:9/leak',
      'img-src http://127.0.0.1:9/leak.png?secret=1',
    ]);
  });

  test('window queries take a label, and calls that cannot be sent settle at once', async () => {
    assert.deepEqual(await app.invoke('window.title', { label: 'main' }), {
      ok: true,
      value: OVERLAY_TITLE,
    });
    assert.deepEqual(await app.invoke('window.inner_size', { label: 'nope' }), {
      ok: false,
      error: 'window not found: nope',
    });
    const outcomes = await app.evaluate(`
      const invoke = window.__QUENVAR_BRIDGE__.invoke;
      let deep = {};
      for (let i = 0; i < 100000; i++) deep = { deep };
      const cycle = {};
      cycle.self = cycle;
      const probes = {
        function: { name: () => 1 },
        symbol: { name: Symbol('s') },
        bigint: { name: 10n },
        cycle: { name: cycle },
        deep: { name: deep },
        array: [1, 2],
      };
      const settle = (promise) =>
        Promise.race([
          promise.then(() => 'answered', () => 'rejected'),
          new Promise((resolve) => setTimeout(() => resolve('no answer'), 3000)),
        ]);
      const results = {};
      for (const [kind, args] of Object.entries(probes)) results[kind] = await settle(invoke('greet', args));
      return results;`);
    assert.equal(outcomes.ok, true, outcomes.error);
    assert.deepEqual(outcomes.value, {
      function: 'rejected',
      symbol: 'rejected',
      bigint: 'rejected',
      cycle: 'rejected',
      deep: 'rejected',
      array: 'rejected',
    });
    assert.deepEqual(await app.invoke('get_app_version'), { ok: true, value: '0.1.1' });
  });

  test("settings window opens once in the overlay's web process, refuses window queries, closes alone", async () => {
    assert.equal(webProcesses(app.driverPid).length, 1);
    assert.equal((await app.invoke('open_settings_window')).ok, true);
    await waitFor(() => windowExists(SETTINGS_TITLE), {
      what: 'the settings window',
    });
    assert.equal((await app.invoke('open_settings_window')).ok, true);
    await app.waitForOutput('[Settings] Window already open, bringing to front');
    assert.equal(app.output().split('[Settings] Creating new settings window').length - 1, 1);

    const { session } = app;
    const overlay = await session.getWindowHandle();
    await session.executeScript("localStorage.setItem('probe', 'shared across windows')");
    const handles = await waitFor(
      async () => {
        const all = await session.getAllWindowHandles();
        return all.length === 2 && all;
      },
      { what: 'two browsing contexts' },
    );
    await session.switchTo().window(handles.find((handle) => handle !== overlay));
    assert.match(await session.getCurrentUrl(), /\/settings$/);
    await waitFor(async () => (await app.invoke('get_app_version')).ok, {
      what: 'settings page',
    });
    assert.equal(
      await session.executeScript("return localStorage.getItem('probe')"),
      'shared across windows',
    );
    const listed = await app.invoke('window.list');
    assert.deepEqual(listed, {
      ok: false,
      error: 'window.list not allowed on window "settings"',
    });
    assert.deepEqual(await app.invoke('get_app_version'), {
      ok: true,
      value: '0.1.1',
    });

    assert.equal(webProcesses(app.driverPid).length, 1, 'both windows share one web process');

    await session.switchTo().window(overlay);
    await closeWindow(SETTINGS_TITLE);
    await waitFor(async () => !(await windowExists(SETTINGS_TITLE)), {
      what: 'settings closed',
    });
    assert.deepEqual(await app.invoke('get_app_version'), {
      ok: true,
      value: '0.1.1',
    });
    assert.deepEqual(await app.invoke('window.list'), {
      ok: true,
      value: ['main'],
    });
    assert.doesNotMatch(app.output(), /web process of window .* crashed/);
  });
});

describe('overlay at scale 2', () => {
  let app;
  before(async () => {
    app = await launchApp({ env: { GDK_SCALE: '2' } });
    await app.useQuietPage();
  });
  after(async () => app?.quit());

  test('is placed in physical pixels: x = 740, y = 54, 1400 x 108', async () => {
    await settled(OVERLAY_TITLE, { x: 740, y: 54, width: 1400, height: 108 });
    await app.invoke('set_window_height', { height: 600 });
    await settled(OVERLAY_TITLE, { x: 740, y: 54, width: 1400, height: 1200 });
  });
});

test('closing the overlay ends the process with status 0', async () => {
  const app = await spawnApp();
  try {
    await waitFor(() => windowExists(OVERLAY_TITLE), { what: 'the overlay' });
    await waitFor(() => app.output().includes('[sidecar] Ready.'), {
      timeout: 60000,
      what: 'setup to finish',
    });
    await closeWindow(OVERLAY_TITLE);
    assert.deepEqual(await app.exited, { code: 0, signal: null });
  } finally {
    await app.stop();
  }
});
