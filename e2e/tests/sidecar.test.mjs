import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  OVERLAY_TITLE,
  SIDECAR_PORT,
  closeWindow,
  portOpen,
  spawnApp,
  waitFor,
  windowExists,
} from '../harness.mjs';

test('the host starts the built sidecar, relays its output and kills it with the overlay', async (t) => {
  if (await portOpen(SIDECAR_PORT)) {
    t.skip('something else already listens on 127.0.0.1:8765');
    return;
  }
  const app = await spawnApp({ sidecar: 'real' });
  try {
    await waitFor(() => app.output().includes('[sidecar] Spawning Node...'), {
      timeout: 120000,
      what: 'the sidecar to start',
    });
    await waitFor(() => portOpen(SIDECAR_PORT), {
      timeout: 20000,
      what: 'the sidecar to listen',
    });
    await waitFor(() => app.output().includes('[sidecar][stdout] '), {
      what: 'relayed output',
    });
    await waitFor(() => windowExists(OVERLAY_TITLE), { what: 'the overlay' });
    await closeWindow(OVERLAY_TITLE);
    assert.deepEqual(await app.exited, { code: 0, signal: null });
    await waitFor(async () => !(await portOpen(SIDECAR_PORT)), {
      what: 'the sidecar to stop',
    });
  } finally {
    await app.stop();
  }
});
