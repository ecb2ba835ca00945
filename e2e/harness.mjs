// Runs the real app under the X display of the test run (see run.sh) and
// drives its webviews through WebKitWebDriver.
import { execFile, spawn } from 'node:child_process';
import { readFileSync, readdirSync, readlinkSync, realpathSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { Builder } from 'selenium-webdriver';

import { startFakeProvider } from '../testing/fake-services/index.js';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
export const APP_BINARY = process.env.QUENVAR_BINARY ?? path.resolve(here, '../build/quenvar');
export const OVERLAY_TITLE = 'Quenvar - AI Assistant';
export const SETTINGS_TITLE = 'Quenvar - Advanced Settings';
export const AUTH_TITLE = 'Quenvar - Sign In';
export const SIDECAR_PORT = 8765;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(check, { timeout = 10000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

/**
 * Runs every clean-up step in order, each even when one before it failed (a
 * sidecar left running holds port 8765 for the next test file), then throws
 * the first failure. Steps may be absent (what `before` never started).
 */
export async function cleanUp(...steps) {
  let first = null;
  for (const step of steps) {
    try {
      await step?.();
    } catch (error) {
      first ??= error;
    }
  }
  if (first) throw first;
}

/** `waitFor` for checks that read the page, which may re-render under them. */
export const waitUntil = (check, options) =>
  waitFor(async () => {
    try {
      return await check();
    } catch (error) {
      if (error.name === 'StaleElementReferenceError') return false;
      throw error;
    }
  }, options);

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** True when something accepts connections on 127.0.0.1:port. */
export async function portOpen(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

/**
 * Holds the sidecar's port with a listener that drops every connection, for
 * benchmarks that measure the app without its sidecar: the app then names the
 * holder and starts none.
 */
export async function stubSidecar() {
  if (await portOpen(SIDECAR_PORT)) return { close: async () => {} };
  const sockets = new Set();
  const server = net.createServer((socket) => {
    sockets.add(socket);
    socket.once('close', () => sockets.delete(socket));
    socket.destroy();
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(SIDECAR_PORT, '127.0.0.1', resolve);
  });
  server.unref();
  return {
    close: () =>
      new Promise((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.close(() => resolve());
      }),
  };
}

/**
 * Waits until nothing listens on the sidecar's port, so that the app about to
 * start runs its own sidecar (a leftover of an earlier test would be named by
 * the app as a program holding the port).
 */
async function sidecarPortFree() {
  await waitFor(async () => !(await portOpen(SIDECAR_PORT)), {
    timeout: 15000,
    what: `port ${SIDECAR_PORT} to be free`,
  });
}

/** Whether a process is still there (a zombie counts as gone). */
export function running(pid) {
  try {
    return !/^\S+ \([^)]*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

/**
 * Ends what a test started: waits a moment for `pids` to end by themselves
 * (the app's sidecar dies with the app), then kills what is left, by PID, and
 * waits for the sidecar's port to be free when one of them was the sidecar.
 */
async function endProcesses(pids) {
  const hadSidecar = pids.some(isSidecar);
  const deadline = Date.now() + 5000;
  while (pids.some(running) && Date.now() < deadline) await sleep(50);
  for (const pid of pids.filter(running)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // ended meanwhile
    }
  }
  if (hadSidecar) await sidecarPortFree();
}

/** Collects a child's output so tests can wait for a line. */
function collectOutput(child) {
  const output = { text: '' };
  child.stdout.on('data', (chunk) => (output.text += chunk));
  child.stderr.on('data', (chunk) => (output.text += chunk));
  return output;
}

/**
 * Removes a test's data folder. The app's web processes may still be writing
 * their last files while they exit, so an emptied folder can refill once.
 */
export async function removeTestFolder(folder) {
  await rm(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}

async function appEnvironment(extra, keptHome) {
  const dataHome = keptHome ?? (await mkdtemp(path.join(os.tmpdir(), 'quenvar-e2e-')));
  return {
    dataHome,
    env: {
      ...process.env,
      NO_AT_BRIDGE: '1',
      XDG_DATA_HOME: dataHome,
      // Credential files of the Google tool servers go under HOME.
      HOME: dataHome,
      GOOGLE_MCP_CREDENTIALS_DIR: path.join(dataHome, 'mcp-credentials'),
      // Uploads ("uploads/") and exported conversations ("memory/") stay in the
      // test's own folder.
      QUENVAR_PROJECT_ROOT: dataHome,
      QUENVAR_EXPORT_DIR: dataHome,
      // The update feed is unreachable here; point it at a closed local port.
      QUENVAR_UPDATE_ENDPOINT: 'http://127.0.0.1:9/latest.json',
      ...extra,
    },
  };
}

/** Geometry of a top-level window in physical pixels, found by its exact title. */
export async function windowGeometry(title) {
  const { stdout: ids } = await run('xdotool', ['search', '--name', `^${title}$`]);
  const id = ids.trim().split('\n').at(-1);
  const { stdout } = await run('xwininfo', ['-id', id]);
  const field = (name) => Number(stdout.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return {
    x: field('Absolute upper-left X'),
    y: field('Absolute upper-left Y'),
    width: field('Width'),
    height: field('Height'),
  };
}

export async function windowExists(title) {
  try {
    const { stdout } = await run('xdotool', ['search', '--name', `^${title}$`]);
    return stdout.trim() !== '';
  } catch {
    return false;
  }
}

/** Asks the window manager to close a window, as its close button does. */
export async function closeWindow(title) {
  // The window manager lists a window a moment after it is mapped.
  await waitFor(
    () =>
      run('wmctrl', ['-F', '-c', title]).then(
        () => true,
        () => false,
      ),
    { what: `the window manager to close ${title}` },
  );
}

/**
 * Starts the app through WebKitWebDriver, as a user starts it: the app starts
 * and supervises its own sidecar, which inherits `env` (provider bases, for
 * instance). `sidecar: 'external'` is for the few tests that run a stand-in
 * sidecar themselves (startRealSidecar) because they must control it. The
 * session's first browsing context is the overlay's page. A given `dataHome`
 * (the user's home and data folder) is used and kept, for a second start.
 * `args` follow the app's own --automation (e.g. ['ask', 'a question']).
 */
export async function launchApp({ env = {}, sidecar = 'own', dataHome: keptHome, args = [] } = {}) {
  if (sidecar === 'own') await sidecarPortFree();
  // A sidecar the test runs proves itself to the pages with the secret they expect.
  const proof = sidecar === 'external' ? { QUENVAR_SIDECAR_PROOF_KEY: EXTERNAL_PROOF_KEY } : {};
  const { dataHome, env: appEnv } = await appEnvironment({ ...proof, ...env }, keptHome);
  const port = await freePort();
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: appEnv,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const output = collectOutput(driverProcess);
  await waitFor(() => portOpen(port), { what: 'WebKitWebDriver' });
  const session = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({
      browserName: 'quenvar',
      'webkitgtk:browserOptions': {
        binary: APP_BINARY,
        args: ['--automation', ...args],
      },
    })
    .build();
  const app = {
    session,
    dataHome,
    /** The driver's process; the app and its web processes are its descendants. */
    driverPid: driverProcess.pid,
    output: () => output.text,
    /** Runs a host or framework command from the current page. */
    async invoke(command, args) {
      return session.executeAsyncScript(
        `const [command, args, done] = arguments;
         window.__QUENVAR_BRIDGE__.invoke(command, args).then(
           (value) => done({ ok: true, value: value ?? null }),
           (error) => done({ ok: false, error: String(error) }));`,
        command,
        args ?? {},
      );
    },
    /** Runs a script in the current page that resolves a promise; answers its value. */
    async evaluate(body, ...args) {
      return session.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         Promise.resolve().then(async () => { ${body} }).then(
           (value) => done({ ok: true, value: value ?? null }),
           (error) => done({ ok: false, error: String(error) }));`,
        ...args,
      );
    },
    /**
     * Loads a page of the app that leaves the window's height alone, so tests
     * of window mechanics do not race the overlay's own resize requests.
     */
    async useQuietPage() {
      await session.get('quenvar://localhost/login');
      await waitFor(async () => (await app.invoke('get_app_version')).ok, {
        what: 'the quiet page',
      });
    },
    async waitForOutput(line, timeout = 10000) {
      await waitFor(() => output.text.includes(line), {
        timeout,
        what: `output "${line}"`,
      });
    },
    /** The process id of the sidecar the app started, once it runs. */
    sidecarPid: () => sidecarOf(driverProcess.pid),
    /** The app's own process id (the driver started it). */
    appPid: () => processTree(driverProcess.pid).find(isApp),
    /** Waits until the app says its sidecar is ready. */
    async sidecarReady(timeout = 60000) {
      await waitFor(
        async () => {
          const status = await app.invoke('get_sidecar_status');
          return status.ok && status.value.state === 'ready';
        },
        { timeout, what: "the app's sidecar to be ready" },
      );
    },
    async quit() {
      const started = processTree(driverProcess.pid);
      await session.quit().catch(() => {});
      driverProcess.kill();
      // The app and its web processes may still hold the driver's pipes.
      driverProcess.stdout.destroy();
      driverProcess.stderr.destroy();
      await endProcesses(started);
      if (!keptHome) await removeTestFolder(dataHome);
    },
  };
  await waitFor(async () => (await app.invoke('get_app_version')).ok, {
    what: 'the overlay page',
  });
  return app;
}

/** Process ids of `pid` and all its descendants. */
export function processTree(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; i++) {
    try {
      // Any thread may have started a child (the app's sidecar comes from a
      // thread of its own).
      for (const thread of readdirSync(`/proc/${all[i]}/task`)) {
        const children = readFileSync(`/proc/${all[i]}/task/${thread}/children`, 'utf8');
        all.push(...children.trim().split(/\s+/).filter(Boolean).map(Number));
      }
    } catch {
      // ended meanwhile
    }
  }
  return all;
}

/** The WebKit web processes among `pid`'s descendants. */
export function webProcesses(pid) {
  return processTree(pid).filter((child) => {
    try {
      return readFileSync(`/proc/${child}/comm`, 'utf8').startsWith('WebKitWebProces');
    } catch {
      return false;
    }
  });
}

function isSidecar(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('dist/server.js');
  } catch {
    return false;
  }
}

function isApp(pid) {
  try {
    return readlinkSync(`/proc/${pid}/exe`) === realpathSync(APP_BINARY);
  } catch {
    return false;
  }
}

/** The sidecar among `pid`'s descendants, when one runs. */
export function sidecarOf(pid) {
  return processTree(pid).find(isSidecar);
}

/**
 * The executable the app's sidecar runs on (resolved), when one runs: the
 * Node.js that QUENVAR_NODE names, or the one on PATH.
 */
export function sidecarProgram(app) {
  const pid = app.sidecarPid();
  return pid ? readlinkSync(`/proc/${pid}/exe`) : undefined;
}

/**
 * The Node.js QUENVAR_NODE names for the app's sidecar (resolved), or
 * undefined when the app uses the one on PATH.
 */
export function requestedNode() {
  return process.env.QUENVAR_NODE ? realpathSync(process.env.QUENVAR_NODE) : undefined;
}

/**
 * Starts the app directly (no WebDriver), as a user does from a terminal, for
 * tests of how the process starts and ends. `sidecar: 'none'` when the app is
 * not expected to start one (a second instance); `args` are its command line.
 */
export async function spawnApp({ env = {}, sidecar = 'own', args = [] } = {}) {
  if (sidecar === 'own') await sidecarPortFree();
  const { dataHome, env: appEnv } = await appEnvironment(env);
  const child = spawn(APP_BINARY, args, {
    env: appEnv,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const output = collectOutput(child);
  const exited = new Promise((resolve) =>
    child.once('exit', (code, signal) => resolve({ code, signal })),
  );
  return {
    child,
    exited,
    output: () => output.text,
    sidecarPid: () => sidecarOf(child.pid),
    async stop() {
      const started = processTree(child.pid);
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
      await exited;
      child.stdout.destroy();
      child.stderr.destroy();
      await endProcesses(started);
      await removeTestFolder(dataHome);
    },
  };
}

/**
 * The fake provider (testing/fake-services) answering every question with
 * `answer` of its text, as an OpenAI-compatible provider; `url` is its base
 * address for OPENAI_BASE_URL.
 */
export function startTextProvider(answer = (question) => `You asked: ${question}`) {
  return startFakeProvider({ respond: ({ body }) => ({ text: [answer(lastQuestion(body))] }) });
}

/** The text of the last user message of a chat completions request. */
function lastQuestion(body) {
  const question = (body?.messages ?? []).findLast((message) => message.role === 'user');
  return typeof question?.content === 'string'
    ? question.content
    : (question?.content ?? []).map((part) => part.text ?? '').join('');
}

// Runs the built sidecar under a small keeper that stops it as soon as the
// test process goes away, however it ends (the keeper's stdin is our pipe).
const SIDECAR_KEEPER = `
  const { spawn } = require('node:child_process');
  const server = spawn(process.execPath, ['dist/server.js'], { stdio: 'inherit' });
  const stop = () => server.kill();
  process.stdin.on('close', stop).on('end', stop).resume();
  process.on('SIGTERM', stop);
  server.on('exit', (code) => process.exit(code ?? 0));
`;

/** The secret a sidecar started by a test shares with an app launched with `sidecar: 'external'`. */
export const EXTERNAL_PROOF_KEY = 'e2e-external-sidecar-proof-key';

/**
 * The real agent sidecar on 127.0.0.1:8765 with the given settings (provider
 * bases, for instance); start the app with `sidecar: 'external'` to use it.
 */
export async function startRealSidecar(env = {}) {
  const dir = path.resolve(here, '../sidecar');
  const { existsSync } = await import('node:fs');
  if (!existsSync(path.join(dir, 'dist/server.js'))) {
    throw new Error(
      'build the sidecar first: npm --prefix sidecar ci && npm --prefix sidecar run build',
    );
  }
  if (await portOpen(SIDECAR_PORT)) throw new Error(`port ${SIDECAR_PORT} is already in use`);
  const child = spawn(process.execPath, ['-e', SIDECAR_KEEPER], {
    cwd: dir,
    env: {
      ...process.env,
      AGENT_PORT: String(SIDECAR_PORT),
      QUENVAR_SIDECAR_PROOF_KEY: EXTERNAL_PROOF_KEY,
      ...env,
    },
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  try {
    await waitFor(() => portOpen(SIDECAR_PORT), { what: 'the sidecar' });
  } catch (error) {
    child.kill();
    await exited;
    throw error;
  }
  return {
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill();
      await exited;
      await waitFor(async () => !(await portOpen(SIDECAR_PORT)), { what: 'the sidecar to stop' });
    },
  };
}
