import assert from 'node:assert/strict';
import net from 'node:net';
import { test } from 'node:test';

import { OVERLAY_TITLE, closeWindow, spawnApp, waitFor, windowExists } from '../harness.mjs';

const listening = (port) =>
  new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => resolve(socket.destroy() || true));
    socket.once('error', () => resolve(false));
  });

test('the host starts the built sidecar, relays its output and kills it with the overlay', async (t) => {
  if (await listening(8765)) {
    t.skip('something else already listens on 127.0.0.1:8765');
    return;
  }
  const app = await spawnApp({ sidecar: 'real' });
  try {
    await waitFor(() => app.output().includes('[sidecar] Spawning Node...'), {
      timeout: 120000,
      what: 'the sidecar to start',
    });
    await waitFor(() => listening(8765), { timeout: 20000, what: 'the sidecar to listen' });
    await waitFor(() => app.output().includes('[sidecar][stdout] '), { what: 'relayed output' });
    await waitFor(() => windowExists(OVERLAY_TITLE), { what: 'the overlay' });
    await closeWindow(OVERLAY_TITLE);
    assert.deepEqual(await app.exited, { code: 0, signal: null });
    await waitFor(async () => !(await listening(8765)), { what: 'the sidecar to stop' });
  } finally {
    await app.stop();
  }
});
