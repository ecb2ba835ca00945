import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { OVERLAY_TITLE, cleanUp, launchApp, waitFor } from '../harness.mjs';
import { pageTools } from '../overlayPage.mjs';

const run = promisify(execFile);
const FAKE_PORTAL = fileURLToPath(
  new URL('../../host/src/platform/portal/testing/fake_portal.py', import.meta.url),
);
const CONTROL = 'com.orvadel.quenvar.test.FakePortal';

/**
 * A private session bus with the fake desktop portal on it; `call` runs a
 * method of the fake's test controls and answers its string result.
 */
async function startFakePortal(folder) {
  // A bus that starts no services: the machine's own portal must not answer
  // in the fake's place.
  const config = path.join(folder, 'bus.conf');
  await writeFile(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${folder}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`,
  );
  const bus = spawn('dbus-daemon', [`--config-file=${config}`, '--nofork', '--print-address'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const address = await new Promise((resolve, reject) => {
    let text = '';
    bus.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(text.split('\n')[0]);
    });
    bus.once('exit', () => reject(new Error('dbus-daemon ended')));
  });
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address };
  const portal = spawn('/usr/bin/python3', [FAKE_PORTAL], { env, stdio: 'inherit' });
  const send = (method, ...args) =>
    run(
      'dbus-send',
      [
        '--session',
        '--print-reply',
        '--dest=org.freedesktop.portal.Desktop',
        '/org/freedesktop/portal/desktop',
        `${CONTROL}.${method}`,
        ...args.map((arg) => `string:${arg}`),
      ],
      { env },
    ).then(({ stdout }) => stdout);
  await waitFor(
    () =>
      send('Calls').then(
        () => true,
        () => false,
      ),
    { what: 'the fake portal' },
  );
  return {
    address,
    folder,
    send,
    async calls() {
      const reply = await send('Calls');
      return JSON.parse(reply.slice(reply.indexOf('"') + 1, reply.lastIndexOf('"')));
    },
    async stop() {
      portal.kill();
      bus.kill();
    },
  };
}

// A Wayland session's shortcut and capture through the desktop's portals,
// here a fake one on a private bus that the app is pointed at.
describe('the portals of a Wayland session', () => {
  let folder;
  let portal;
  let app;
  before(async () => {
    folder = await mkdtemp(path.join(os.tmpdir(), 'quenvar-portal-'));
    portal = await startFakePortal(folder);
    const picture = path.join(folder, 'screen.png');
    await run('/usr/bin/convert', ['-size', '3000x1000', 'xc:#336699', `PNG24:${picture}`]);
    await portal.send(
      'Configure',
      JSON.stringify({
        screenshot: picture,
        probe: ['xdotool', 'search', '--onlyvisible', '--name', `^${OVERLAY_TITLE}$`],
      }),
    );
    app = await launchApp({
      env: { DBUS_SESSION_BUS_ADDRESS: portal.address, XDG_SESSION_TYPE: 'wayland' },
    });
    await pageTools(app).one('.question-box__input');
  });
  after(() =>
    cleanUp(
      () => app?.quit(),
      () => portal?.stop(),
      () => folder && rm(folder, { recursive: true, force: true }),
    ),
  );

  const visible = async () => (await app.invoke('window.is_visible')).value;
  const boxFocused = async () =>
    (
      await app.evaluate(
        `return document.activeElement?.matches('.question-box__input') && document.hasFocus();`,
      )
    ).value;

  test('the shortcut is bound through the portal, and its presses toggle the overlay', async () => {
    await app.waitForOutput(
      "The desktop's GlobalShortcuts portal bound the overlay's shortcut (Press CTRL+ALT+space).",
    );
    const bound = (await portal.calls()).find((call) => call.method === 'BindShortcuts');
    assert.equal(bound.shortcuts[0][0], 'toggle-overlay');
    assert.equal(bound.shortcuts[0][1].preferred_trigger, 'CTRL+ALT+space');
    const press = () => portal.send('Press', bound.session, 'toggle-overlay');

    await app.evaluate(`document.activeElement?.blur();`);
    await waitFor(
      async () => {
        await press();
        return waitFor(boxFocused, { timeout: 2000 }).then(
          () => true,
          () => false,
        );
      },
      { what: 'the question box to have the focus', timeout: 15000 },
    );
    await press();
    await waitFor(async () => !(await visible()), { what: 'the overlay to hide' });
    await press();
    await waitFor(async () => (await visible()) && (await boxFocused()), {
      what: 'the overlay back with the focus in the question box',
    });
  });

  test('the capture comes from the Screenshot portal, with the overlay hidden meanwhile', async () => {
    const capture = await app.invoke('capture_screen');
    assert.ok(capture.ok, capture.error);
    assert.equal(capture.value.type, 'image/png');
    // 3000 x 1000 fits into 2048 x 683.
    assert.deepEqual([capture.value.width, capture.value.height], [2048, 683]);
    const png = Buffer.from(capture.value.base64, 'base64');
    assert.equal(png.subarray(1, 4).toString(), 'PNG');
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [2048, 683]);

    const shot = (await portal.calls()).find((call) => call.method === 'Screenshot');
    assert.equal(shot.options.interactive, false);
    assert.equal(shot.probe.trim(), '', 'the overlay was on the screen during the capture');
    await waitFor(visible, { what: 'the overlay back after the capture' });
  });
});
