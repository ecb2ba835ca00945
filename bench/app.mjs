// Start-up time, memory and IPC round trip of the real app, beside the same
// UI bundle in Chromium's --app mode, measured in the same run. Needs a
// display (run.sh provides one). With --json, the last line of the output is
// one JSON object of the figures, for bench/summary.mjs.
//
// What is counted:
// - launch, one method for both: from the wall-clock time the bench spawns
//   the process to the page's load event by the page's own clock
//   (performance.timeOrigin + the navigation's loadEventStart, milliseconds
//   since the epoch). The host logs that value (QUENVAR_TRACE_LOAD);
//   Chromium's page sends it to the bench's server. How the value reaches the
//   bench adds nothing to the figure;
// - memory: proportional set size (PSS: shared pages divided among the
//   processes that map them, so a sum over processes counts each page once)
//   of the app's process and every process it started, 3 s after the load
//   event, split by kind (host, web, network; Chromium: browser, renderer,
//   GPU, utility, zygote). The sidecar is not started (a stub holds its port).
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import {
  APP_BINARY,
  SIDECAR_PORT,
  launchApp,
  portOpen,
  processTree,
  running,
  sleep,
  stubSidecar,
  waitFor,
} from '../e2e/harness.mjs';
import { describeMemory, mb, memoryOf } from './memory.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const DIST = path.resolve(here, '../ui/dist');
const RUNS = 5;
const IDLE_MS = 3000;
const JSON_OUTPUT = process.argv.includes('--json');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];

/** The app's environment: a fresh data folder, load tracing, no update feed. */
function appEnvironment(dataHome) {
  return {
    ...process.env,
    NO_AT_BRIDGE: '1',
    XDG_DATA_HOME: dataHome,
    QUENVAR_TRACE_LOAD: '1',
    QUENVAR_UPDATE_ENDPOINT: 'http://127.0.0.1:9/latest.json',
  };
}

/** The wall clock in milliseconds since the epoch, to the microsecond. */
const wallClock = () => performance.timeOrigin + performance.now();
const LOAD_EVENT = /\[platform\] Load event of window main at ([\d.]+)/;

/**
 * Starts `argv` until `endOf(output)` gives the end's wall-clock time;
 * returns the time from the start and the process.
 */
function startUntil(argv, env, endOf) {
  return new Promise((resolve, reject) => {
    const startedAt = wallClock();
    const child = spawn(argv[0], argv.slice(1), {
      env,
      stdio: ['ignore', 'pipe', 'pipe'],
      detached: true,
    });
    let output = '';
    const check = (chunk) => {
      output += chunk;
      const end = endOf(output);
      if (end !== null) resolve({ ms: end - startedAt, child, output: () => output });
    };
    child.stdout.on('data', check);
    child.stderr.on('data', check);
    child.once('exit', () => reject(new Error(`${argv[0]} ended early:\n${output}`)));
  });
}

/** Kills the process and everything it started (its process group). */
async function stop(child) {
  child.removeAllListeners('exit');
  const ended = new Promise((resolve) => child.once('exit', resolve));
  const group = processTree(child.pid);
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    child.kill('SIGKILL');
  }
  await ended;
  child.stdout?.destroy();
  child.stderr?.destroy();
  await waitFor(() => group.every((pid) => !running(pid)), { what: 'the processes to end' });
}

/** The host's start-up milestones ("[platform] Start-up: <step> at <ms> ms"). */
const milestones = (output) =>
  Object.fromEntries(
    [...output.matchAll(/\[platform\] Start-up: (.+) at (\d+) ms/g)].map(([, step, ms]) => [
      step,
      Number(ms),
    ]),
  );

/** The overlay page's load event, by the page's clock, once the host has logged it. */
const loadEventOf = (output) => {
  const loadEvent = output.match(LOAD_EVENT);
  return loadEvent ? Number(loadEvent[1]) : null;
};

/**
 * Launches the app with a fresh data folder until `endOf` its output gives a
 * time (by default: the overlay page's load event); runs `whileRunning` on
 * the process, then stops it.
 */
async function launchHost(whileRunning = async () => undefined, endOf = loadEventOf) {
  const data = mkdtempSync(path.join(os.tmpdir(), 'quenvar-bench-'));
  try {
    const { ms, child, output } = await startUntil([APP_BINARY], appEnvironment(data), endOf);
    try {
      const extra = await whileRunning(child);
      return { ms, extra, steps: milestones(output()) };
    } finally {
      await stop(child);
    }
  } finally {
    rmSync(data, { recursive: true, force: true });
  }
}

async function measureHost() {
  const times = [];
  const steps = [];
  let memory;
  for (let i = 0; i < RUNS; i++) {
    const last = i === RUNS - 1;
    const run = await launchHost(async (child) => {
      if (!last) return undefined;
      await sleep(IDLE_MS);
      return memoryOf(child.pid);
    });
    times.push(run.ms);
    steps.push(run.steps);
    if (last) memory = run.extra;
  }
  // The milestones of the launch whose time was the median.
  const middle = steps[times.indexOf(median(times))];
  return { load: median(times), memory, steps: middle };
}

/** The overlay alone, then with the settings window open (driven through WebDriver). */
async function measureSecondWindow() {
  const app = await launchApp();
  try {
    await sleep(IDLE_MS);
    const alone = memoryOf(app.driverPid, { skip: ['driver'] });
    const opened = await app.invoke('open_settings_window');
    if (!opened.ok) throw new Error(opened.error);
    await waitFor(async () => (await app.session.getAllWindowHandles()).length === 2, {
      what: 'the settings page',
    });
    await sleep(IDLE_MS);
    const both = memoryOf(app.driverPid, { skip: ['driver'] });
    return { alone, both };
  } finally {
    await app.quit();
  }
}

async function measureIpc() {
  const app = await launchApp();
  try {
    const result = await app.evaluate(`
      // The page's clock ticks in whole milliseconds: time batches of 20
      // sequential calls and take the mean call of each batch, after 200
      // calls that let the engine compile the bridge's code.
      const bridge = window.__QUENVAR_BRIDGE__;
      for (let i = 0; i < 200; i++) await bridge.invoke('get_app_version');
      const perCall = [];
      for (let batch = 0; batch < 100; batch++) {
        const t = performance.now();
        for (let i = 0; i < 20; i++) await bridge.invoke('get_app_version');
        perCall.push((performance.now() - t) / 20);
      }
      return perCall;`);
    if (!result.ok) throw new Error(result.error);
    return { median: median(result.value), p99: percentile(result.value, 0.99) };
  } finally {
    await app.quit();
  }
}

/** Serves ui/dist; the page reports its load event's time to /__loaded?at=<ms since the epoch>. */
function serveBundle(onLoaded) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  const server = http.createServer((req, res) => {
    if (req.url.startsWith('/__loaded?at=')) {
      onLoaded(Number(req.url.slice('/__loaded?at='.length)));
      res.end();
      return;
    }
    const file = path.join(DIST, req.url === '/' ? 'index.html' : req.url.split('?')[0]);
    if (!file.startsWith(DIST)) return res.writeHead(404).end();
    try {
      let body = readFileSync(file);
      if (file.endsWith('index.html')) {
        body = body
          .toString()
          .replace(
            '</head>',
            `<script>addEventListener('load', () => fetch('/__loaded?at=' + (performance.timeOrigin + performance.getEntriesByType('navigation')[0].loadEventStart)))</script></head>`,
          );
      }
      res.writeHead(200, {
        'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
      });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function measureChromium() {
  const chromium = ['chromium', 'chromium-browser'].find((name) => {
    try {
      execFileSync('which', [name], { stdio: 'ignore' });
      return true;
    } catch {
      return false;
    }
  });
  if (!chromium) return null;
  let signal = () => {};
  const server = await serveBundle((at) => signal(at));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const times = [];
  let memory;
  for (let i = 0; i < RUNS; i++) {
    const profile = mkdtempSync(path.join(os.tmpdir(), 'quenvar-chromium-'));
    const loaded = new Promise((resolve) => (signal = resolve));
    const startedAt = wallClock();
    const child = spawn(
      chromium,
      [
        `--app=${url}`,
        `--user-data-dir=${profile}`,
        '--no-sandbox',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--disable-quic',
        '--window-size=700,54',
      ],
      { stdio: 'ignore', detached: true },
    );
    try {
      times.push((await loaded) - startedAt);
      if (i === RUNS - 1) {
        await sleep(IDLE_MS);
        memory = memoryOf(child.pid);
      }
    } finally {
      await stop(child);
      rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
    }
  }
  server.close();
  return { load: median(times), memory };
}

/**
 * Start-up with the real sidecar, until it answers ("[sidecar] Ready."; the
 * overlay's page loads meanwhile): its build stamp matching (straight to
 * "node") against a missing stamp (npm ci and a full build first).
 */
async function measureSidecarStartup() {
  if (await portOpen(SIDECAR_PORT)) return null;
  const ready = (output) => (output.includes('[sidecar] Ready.') ? wallClock() : null);
  const untilReady = async () => (await launchHost(undefined, ready)).ms;
  const stamp = path.resolve(here, '../sidecar/dist/.build-stamp');
  const stamped = await untilReady();
  rmSync(stamp, { force: true });
  const full = await untilReady();
  return { stamped, full };
}

// The app's own launches hold the sidecar's port with a stub, so no sidecar
// starts; WebDriver launches bring their own.
const stub = await stubSidecar();
let host;
try {
  host = await measureHost();
} finally {
  await stub.close();
}
const second = await measureSecondWindow();
const ipc = await measureIpc();
const chromium = await measureChromium();
const sidecarStartup = await measureSidecarStartup();

console.log(
  'App start-up and memory (launch: median of %d; memory: PSS %d s after load)',
  RUNS,
  IDLE_MS / 1000,
);
console.log(
  '| | launch → page loaded | PSS, all processes (MB) | by process (PSS, MB) | RSS sum |',
);
console.log('|---|---|---|---|---|');
console.log(
  `| Quenvar (WebKitGTK) | ${host.load.toFixed(0)} ms | ${mb(host.memory.pss).toFixed(0)} | ${describeMemory(host.memory)} | ${mb(host.memory.rss).toFixed(0)} |`,
);
if (chromium) {
  console.log(
    `| Same bundle in Chromium --app | ${chromium.load.toFixed(0)} ms | ${mb(chromium.memory.pss).toFixed(0)} | ${describeMemory(chromium.memory)} | ${mb(chromium.memory.rss).toFixed(0)} |`,
  );
} else {
  console.log('| Chromium | not installed | | | |');
}
console.log(
  'Where the launch goes (ms from the process start, the median launch): ' +
    Object.entries(host.steps)
      .map(([step, ms]) => `${step} ${ms}`)
      .join('; '),
);
console.log(
  `Settings window beside the overlay: ${mb(second.alone.pss).toFixed(0)} → ${mb(second.both.pss).toFixed(0)} MB PSS (${describeMemory(second.both)})`,
);
console.log(
  `IPC round trip, 2000 get_app_version calls in batches of 20 (after 200 to warm up): median ${ipc.median.toFixed(3)} ms, p99 ${ipc.p99.toFixed(3)} ms per call`,
);
if (sidecarStartup) {
  console.log(
    `Launch → the real sidecar answering: build stamp matching ${sidecarStartup.stamped.toFixed(0)} ms, full install + build ${(sidecarStartup.full / 1000).toFixed(1)} s`,
  );
} else {
  console.log('Start-up with the real sidecar: skipped, 127.0.0.1:8765 is in use');
}
if (JSON_OUTPUT) {
  console.log(
    JSON.stringify({
      launchMs: host.load,
      chromiumLaunchMs: chromium?.load ?? null,
      idlePssMB: mb(host.memory.pss),
      chromiumIdlePssMB: chromium ? mb(chromium.memory.pss) : null,
      overlayPssMB: mb(second.alone.pss),
      withSettingsPssMB: mb(second.both.pss),
      ipcMedianMs: ipc.median,
      ipcP99Ms: ipc.p99,
    }),
  );
}
