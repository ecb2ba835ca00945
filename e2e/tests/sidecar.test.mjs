import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  OVERLAY_TITLE,
  SIDECAR_PORT,
  closeWindow,
  launchApp,
  portOpen,
  running,
  sleep,
  spawnApp,
  stubSidecar,
  waitFor,
  waitUntil,
  windowExists,
} from '../harness.mjs';
import { pageTools } from '../overlayPage.mjs';

/** Waits for the app started by spawnApp to say its sidecar is ready. */
const sidecarReady = (app) =>
  waitFor(() => app.output().includes('[sidecar] Ready.'), {
    timeout: 120000,
    what: 'the sidecar to be ready',
  });

test('the app starts its sidecar, keeps it past its first seconds and ends it with the overlay', async () => {
  const app = await spawnApp();
  try {
    await sidecarReady(app);
    const sidecar = app.sidecarPid();
    assert.ok(sidecar, app.output());
    assert.match(app.output(), /\[sidecar\]\[stdout\] /);
    // A sidecar spawned from a short-lived thread died half a second after it
    // was ready; this one must still answer well after.
    await sleep(3000);
    assert.ok(running(sidecar));
    assert.ok(await portOpen(SIDECAR_PORT));
    assert.doesNotMatch(app.output(), /The assistant \(process/);

    await waitFor(() => windowExists(OVERLAY_TITLE), { what: 'the overlay' });
    await closeWindow(OVERLAY_TITLE);
    assert.deepEqual(await app.exited, { code: 0, signal: null });
    await waitFor(async () => !(await portOpen(SIDECAR_PORT)), { what: 'the sidecar to stop' });
    await waitFor(() => !running(sidecar), { timeout: 3000, what: 'the sidecar to end' });
  } finally {
    await app.stop();
  }
});

test('killing the app with SIGKILL ends its sidecar too', async () => {
  const app = await spawnApp();
  try {
    await sidecarReady(app);
    const sidecar = app.sidecarPid();
    assert.ok(sidecar);
    app.child.kill('SIGKILL');
    await app.exited;
    await waitFor(() => !running(sidecar), {
      timeout: 3000,
      what: 'the sidecar to die with the app',
    });
    assert.equal(await portOpen(SIDECAR_PORT), false);
  } finally {
    await app.stop();
  }
});

test('another program on port 8765 is named in the question box, and the sidecar starts once it is free', async () => {
  const squatter = await stubSidecar();
  let app;
  try {
    app = await launchApp({ sidecar: 'external' });
    const { findAll, askWhyItCannotStart } = pageTools(app);
    const message = await askWhyItCannotStart();
    assert.match(message, /Port 8765, where Quenvar's assistant answers, is held by \S*node /);
    assert.ok(message.includes(`(process ${process.pid})`), message);
    assert.match(message, /Quenvar starts its assistant as soon as the port is free\./);
    assert.match(app.output(), /is held by \S*node .*\(process \d+\)/);

    await squatter.close();
    await app.sidecarReady();
    assert.ok(app.sidecarPid());
    await waitUntil(
      async () => (await findAll('textarea[placeholder="Ask me anything..."]')).length,
      {
        what: 'the question box to be ready',
      },
    );
  } finally {
    await squatter.close();
    await app?.quit();
  }
});
