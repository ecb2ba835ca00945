import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  APP_BINARY,
  SIDECAR_PORT,
  cleanUp,
  launchApp,
  portOpen,
  requestedNode,
  sidecarProgram,
  waitFor,
} from '../harness.mjs';

// An installed copy (<prefix>/bin/quenvar) carries its sidecar in
// <prefix>/lib/quenvar/sidecar: one bundled file, no node_modules. Run with
// QUENVAR_BINARY set to one (scripts/test.sh does, after installing the
// package, with QUENVAR_NODE naming the distribution's Node.js 18).
const installedSidecar = path.resolve(path.dirname(APP_BINARY), '../lib/quenvar/sidecar');
const installed = existsSync(path.join(installedSidecar, 'dist/server.js'));

describe(
  'an installed copy',
  { skip: !installed && 'QUENVAR_BINARY is not an installed copy' },
  () => {
    let app;
    before(async () => {
      assert.equal(await portOpen(SIDECAR_PORT), false, 'port 8765 must be free');
      app = await launchApp({ sidecar: 'own', env: { QUENVAR_HOST_SOURCE_DIR: '' } });
    });
    after(() => cleanUp(() => app?.quit()));

    test('starts the sidecar bundle installed beside it, without npm or node_modules', async () => {
      assert.equal(existsSync(path.join(installedSidecar, 'node_modules')), false);
      await app.waitForOutput('[sidecar] Spawning Node...');
      assert.ok(app.output().includes(`cwd: "${installedSidecar}"`), app.output());
      assert.doesNotMatch(app.output(), /npm/);
      await waitFor(() => portOpen(SIDECAR_PORT), {
        timeout: 20000,
        what: 'the installed sidecar',
      });
      if (requestedNode()) assert.equal(sidecarProgram(app), requestedNode());
    });

    test('answers the pages from its embedded bundle', async () => {
      const version = await app.invoke('get_app_version');
      assert.deepEqual(version, { ok: true, value: '0.1.1' });
    });
  },
);
