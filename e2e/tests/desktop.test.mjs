import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { chmod, mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { Key } from 'selenium-webdriver';

import {
  APP_BINARY,
  OVERLAY_TITLE,
  cleanUp,
  launchApp,
  spawnApp,
  waitFor,
  waitUntil,
  windowExists,
} from '../harness.mjs';
import { pageTools } from '../overlayPage.mjs';

const run = promisify(execFile);

/** Starts Quenvar a second time: it must hand over to the running one and end. */
async function secondStartBringsItForward(env = {}) {
  const second = await spawnApp({ sidecar: 'none', env });
  try {
    const { code } = await Promise.race([
      second.exited,
      new Promise((_, reject) => setTimeout(() => reject(new Error('still running')), 10000)),
    ]);
    assert.equal(code, 0);
    assert.match(second.output(), /Quenvar is already running; brought its overlay forward/);
  } finally {
    await second.stop();
  }
}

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
    await pageTools(app).one('.question-box__input');
    await app.evaluate(`document.activeElement?.blur();`);
    // The page starts listening a moment after it shows; pressing again while
    // the box is not focused only focuses it, so a lost first press is retried.
    await waitFor(
      async () => {
        await pressShortcut();
        return waitFor(boxFocused, { timeout: 2000 }).then(
          () => true,
          () => false,
        );
      },
      { what: 'the question box to have the focus', timeout: 15000 },
    );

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
    await secondStartBringsItForward();
    await waitFor(visible, { what: 'the running overlay to show' });
  });
});

// Abstract sockets have no permissions: a process of another user can take the
// name a Quenvar of this user would listen on, and answer "ok" to anything.
// (Python binds the name as given; Node pads abstract names to full length.)
const SQUATTER = `
import os, socket
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind("\\0" + os.environ["INSTANCE_NAME"])
server.listen(4)
print("listening", flush=True)
while True:
    peer, _ = server.accept()
    peer.sendall(b"ok\\n")
    peer.close()
`;

describe(
  'another user holding the instance name',
  { skip: process.getuid() !== 0 && 'needs root' },
  () => {
    let squatter;
    let runtime;
    let app;
    before(async () => {
      // Both starts of this user share the runtime folder, as in a session.
      runtime = await mkdtemp(path.join(os.tmpdir(), 'quenvar-runtime-'));
      await chmod(runtime, 0o700);
      squatter = spawn(
        'setpriv',
        ['--reuid', '65534', '--regid', '65534', '--clear-groups', 'python3', '-c', SQUATTER],
        {
          env: {
            INSTANCE_NAME: `quenvar-${process.getuid()}-${process.env.DISPLAY}`,
            PATH: '/usr/bin:/bin',
          },
          stdio: ['ignore', 'pipe', 'inherit'],
        },
      );
      await new Promise((resolve, reject) => {
        squatter.stdout.once('data', resolve);
        squatter.once('exit', (code) => reject(new Error(`the squatter exited with ${code}`)));
      });
      app = await launchApp({ env: { XDG_RUNTIME_DIR: runtime } });
    });
    after(() =>
      cleanUp(
        () => app?.quit(),
        () => squatter && squatter.exitCode === null && squatter.kill('SIGKILL'),
        () => rm(runtime, { recursive: true, force: true }),
      ),
    );

    test('Quenvar still starts and says whose the name is, and a second start finds it', async () => {
      assert.ok(await windowExists(OVERLAY_TITLE));
      assert.match(
        app.output(),
        /The instance name "quenvar-\d+-:\d+" is held by a process of uid 65534; listening on ".*quenvar\/instance-:\d+\.sock" instead\./,
      );
      assert.doesNotMatch(app.output(), /already running/);

      await secondStartBringsItForward({ XDG_RUNTIME_DIR: runtime });
    });
  },
);

describe('without a recent enough Node.js', () => {
  let app;
  let bin;
  before(async () => {
    // A "node" that is too old, first on the app's PATH (and no QUENVAR_NODE
    // to pass it by).
    bin = await mkdtemp(path.join(os.tmpdir(), 'quenvar-old-node-'));
    await writeFile(path.join(bin, 'node'), '#!/bin/sh\necho v16.20.2\n');
    await chmod(path.join(bin, 'node'), 0o755);
    app = await launchApp({
      sidecar: 'own',
      env: { PATH: `${bin}:${process.env.PATH}`, QUENVAR_NODE: '' },
    });
  });
  after(() =>
    cleanUp(
      () => app?.quit(),
      () => rm(bin, { recursive: true, force: true }),
    ),
  );

  test('the app starts, and a question shows what is missing and how to install it', async () => {
    const { find, askWhyItCannotStart } = pageTools(app);
    const message = await askWhyItCannotStart();
    assert.match(message, /The assistant needs Node\.js 18 or newer; this system has v16\.20\.2\./);
    assert.match(message, /Install Node\.js 18 or newer/);
    assert.ok(await find('.question-box__input'));
  });
});

describe('settings from the config file, and a Wayland session', () => {
  let app;
  let config;
  before(async () => {
    config = await mkdtemp(path.join(os.tmpdir(), 'quenvar-config-'));
    await mkdir(path.join(config, 'quenvar'));
    await writeFile(
      path.join(config, 'quenvar', 'config.json'),
      JSON.stringify({
        productSiteUrl: 'https://site.from-file.example',
        sourceUrl: 'https://source.from-file.example',
        accounts: { url: 'https://accounts.from-file.example', key: 'public-key' },
      }),
    );
    app = await launchApp({
      env: {
        XDG_CONFIG_HOME: config,
        QUENVAR_SOURCE_URL: 'https://source.from-env.example',
        // A Wayland session: the app must pick the X11 backend itself.
        WAYLAND_DISPLAY: 'wayland-quenvar-test',
        GDK_BACKEND: '',
      },
    });
  });
  after(() =>
    cleanUp(
      () => app?.quit(),
      () => rm(config, { recursive: true, force: true }),
    ),
  );

  test('the pages get the file’s values, and the environment wins over the file', async () => {
    const { value } = await app.invoke('get_runtime_settings');
    assert.equal(value.productSiteUrl, 'https://site.from-file.example');
    assert.equal(value.sourceUrl, 'https://source.from-env.example');
    assert.deepEqual(value.accounts, {
      url: 'https://accounts.from-file.example',
      key: 'public-key',
    });
  });

  test('under Wayland the X11 backend is chosen and said once', async () => {
    const said = app.output().match(/Wayland session: using the X11 backend/g) ?? [];
    assert.equal(said.length, 1, app.output());
  });
});

test('a malformed config file is reported once with its path, and the defaults apply', async () => {
  const config = await mkdtemp(path.join(os.tmpdir(), 'quenvar-config-'));
  await mkdir(path.join(config, 'quenvar'));
  const file = path.join(config, 'quenvar', 'config.json');
  await writeFile(file, '{"productSiteUrl": ');
  const { stdout, stderr } = await run(APP_BINARY, ['call', 'get_runtime_settings'], {
    env: { ...process.env, XDG_CONFIG_HOME: config, QUENVAR_PRODUCT_SITE_URL: '' },
  }).finally(() => rm(config, { recursive: true, force: true }));
  assert.equal(JSON.parse(stdout).productSiteUrl, null);
  const reports = stderr.split('\n').filter((line) => line.includes(`${file} is not valid`));
  assert.equal(reports.length, 1, stderr);
  assert.match(reports[0], /parse error/);
});

describe('the first start, while the sidecar is installed and built', () => {
  let app;
  let root;
  before(async () => {
    // A sidecar source tree whose "npm ci" takes a few seconds and whose
    // build is a small server answering the host's liveness check and the
    // page's proof check, and every question with one token.
    root = await mkdtemp(path.join(os.tmpdir(), 'quenvar-first-start-'));
    await mkdir(path.join(root, 'host'));
    await mkdir(path.join(root, 'sidecar', 'src'), { recursive: true });
    await mkdir(path.join(root, 'bin'));
    await writeFile(path.join(root, 'sidecar', 'package.json'), '{}');
    await writeFile(path.join(root, 'sidecar', 'src', 'server.ts'), '// source');
    await writeFile(
      path.join(root, 'server.js'),
      `require('node:http').createServer((req, res) => {
         res.setHeader('Access-Control-Allow-Origin', '*');
         res.setHeader('Access-Control-Allow-Headers', '*');
         if (req.method === 'OPTIONS') return res.end();
         if (req.url === '/health') {
           // Proves itself to the page as the app's own sidecar does.
           const nonce = req.headers['x-quenvar-nonce'];
           if (nonce) {
             res.setHeader('Access-Control-Expose-Headers', 'X-Quenvar-Proof');
             res.setHeader('X-Quenvar-Proof', require('node:crypto')
               .createHmac('sha256', process.env.QUENVAR_SIDECAR_PROOF_KEY)
               .update(nonce, 'utf8').digest('hex'));
           }
           return res.end('{"ok":true}');
         }
         req.resume();
         req.on('end', () => {
           res.writeHead(200, { 'content-type': 'text/event-stream' });
           res.end('data: {"type":"token","content":"Ready now."}\\n\\n');
         });
       }).listen(Number(process.env.AGENT_PORT), '127.0.0.1');`,
    );
    await writeFile(
      path.join(root, 'bin', 'npm'),
      `#!/bin/sh\ncase "$1" in\n  ci) sleep 4 ;;\n  run) mkdir -p dist && cp "${root}/server.js" dist/server.js ;;\nesac\n`,
    );
    await chmod(path.join(root, 'bin', 'npm'), 0o755);
    app = await launchApp({
      sidecar: 'own',
      env: {
        QUENVAR_HOST_SOURCE_DIR: path.join(root, 'host'),
        PATH: `${path.join(root, 'bin')}:${process.env.PATH}`,
      },
    });
  });
  after(() =>
    cleanUp(
      () => app?.quit(),
      () => rm(root, { recursive: true, force: true }),
    ),
  );

  test('the overlay says what it prepares, and a question asked meanwhile is answered once ready', async () => {
    const { findAll, textOf } = pageTools(app);
    const box = await waitUntil(
      async () =>
        (
          await findAll(
            `textarea[placeholder="Preparing the assistant… Installing the assistant's packages"]`,
          )
        )[0],
      { what: 'the question box to say the assistant is being prepared' },
    );
    await box.sendKeys('Are you there?', Key.ENTER);
    const answer = await waitUntil(async () => (await findAll('.answer-text'))[0], {
      what: 'the answer',
      timeout: 30000,
    });
    await waitFor(async () => (await textOf(answer)).includes('Ready now.'), {
      what: 'the answer from the prepared sidecar',
    });
    assert.equal((await findAll('textarea[placeholder="Ask me anything..."]')).length, 1);
  });
});
