// Start-up time, memory and IPC round trip of the real app, beside the same
// UI bundle in Chromium's --app mode. Needs a display (run.sh provides one).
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
  sleep,
  stubSidecar,
  waitFor,
} from '../e2e/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const DIST = path.resolve(here, '../ui/dist');
const RUNS = 5;
const IDLE_MS = 3000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
const mb = (kb) => `${(kb / 1024).toFixed(0)} MB`;

function descendants(pid) {
  const all = [pid];
  for (let i = 0; i < all.length; i++) {
    let children = '';
    try {
      children = readFileSync(`/proc/${all[i]}/task/${all[i]}/children`, 'utf8');
    } catch {
      continue;
    }
    all.push(...children.trim().split(/\s+/).filter(Boolean).map(Number));
  }
  return all;
}

/** RSS and PSS in kB summed over a process and its descendants. */
function memoryOf(pid) {
  let rss = 0;
  let pss = 0;
  for (const p of descendants(pid)) {
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      rss += Number(rollup.match(/^Rss:\s+(\d+)/m)[1]);
      pss += Number(rollup.match(/^Pss:\s+(\d+)/m)[1]);
    } catch {
      // the process ended meanwhile
    }
  }
  return { rss, pss };
}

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

/** Starts `argv`, resolves when `loaded(output)` holds; returns the time and the process. */
function startUntil(argv, env, loaded) {
  return new Promise((resolve, reject) => {
    const started = performance.now();
    const child = spawn(argv[0], argv.slice(1), {
      env,
      stdio: ['ignore', 'pipe', 'pipe'],
      detached: true,
    });
    let output = '';
    const check = (chunk) => {
      output += chunk;
      if (loaded(output)) resolve({ ms: performance.now() - started, child });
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
  const group = descendants(child.pid);
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    child.kill('SIGKILL');
  }
  await ended;
  child.stdout?.destroy();
  child.stderr?.destroy();
  await waitFor(() => group.every((pid) => !alive(pid)), {
    what: 'the processes to end',
  });
}

function alive(pid) {
  try {
    const state = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1]?.[0];
    return state !== undefined && state !== 'Z';
  } catch {
    return false;
  }
}

/**
 * Launches the app with a fresh data folder until its overlay page has loaded
 * (reported once the setup step, sidecar preparation included, let the UI
 * thread go); runs `whileRunning` on the process, then stops it.
 */
async function launchHost(whileRunning = async () => undefined) {
  const data = mkdtempSync(path.join(os.tmpdir(), 'quenvar-bench-'));
  const { ms, child } = await startUntil([APP_BINARY], appEnvironment(data), (out) =>
    out.includes('[platform] Page loaded in window main'),
  );
  const extra = await whileRunning(child);
  await stop(child);
  rmSync(data, { recursive: true, force: true });
  return { ms, extra };
}

async function measureHost() {
  const stub = await stubSidecar();
  const times = [];
  let memory;
  for (let i = 0; i < RUNS; i++) {
    const last = i === RUNS - 1;
    const { ms, extra } = await launchHost(async (child) => {
      if (!last) return undefined;
      await sleep(IDLE_MS);
      return memoryOf(child.pid);
    });
    times.push(ms);
    if (last) memory = extra;
  }
  await stub.close();
  return { load: median(times), memory };
}

async function measureIpc() {
  const app = await launchApp();
  try {
    const result = await app.evaluate(`
      // The page's clock ticks in whole milliseconds: time batches of 20
      // sequential calls and take the mean call of each batch.
      const bridge = window.__QUENVAR_BRIDGE__;
      const perCall = [];
      for (let batch = 0; batch < 100; batch++) {
        const t = performance.now();
        for (let i = 0; i < 20; i++) await bridge.invoke('get_app_version');
        perCall.push((performance.now() - t) / 20);
      }
      return perCall;`);
    if (!result.ok) throw new Error(result.error);
    return {
      median: median(result.value),
      p99: percentile(result.value, 0.99),
    };
  } finally {
    await app.quit();
  }
}

/** Serves ui/dist; the page reports its load event to /__loaded. */
function serveBundle(onLoaded) {
  const types = {
    '.html': 'text/html',
    '.js': 'text/javascript',
    '.css': 'text/css',
  };
  const server = http.createServer((req, res) => {
    if (req.url === '/__loaded') {
      onLoaded();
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
            `<script>addEventListener('load', () => fetch('/__loaded'))</script></head>`,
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
  const server = await serveBundle(() => signal());
  const url = `http://127.0.0.1:${server.address().port}/`;
  const times = [];
  let memory;
  for (let i = 0; i < RUNS; i++) {
    const profile = mkdtempSync(path.join(os.tmpdir(), 'quenvar-chromium-'));
    const loaded = new Promise((resolve) => (signal = resolve));
    const started = performance.now();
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
    await loaded;
    times.push(performance.now() - started);
    if (i === RUNS - 1) {
      await sleep(IDLE_MS);
      memory = memoryOf(child.pid);
    }
    await stop(child);
    rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
  }
  server.close();
  return { load: median(times), memory };
}

/**
 * Start-up with the real sidecar: its build stamp matching (straight to
 * "node") against a missing stamp (npm ci and a full build first).
 */
async function measureSidecarStartup() {
  if (await portOpen(SIDECAR_PORT)) return null;
  const stamp = path.resolve(here, '../sidecar/dist/.build-stamp');
  const stamped = (await launchHost()).ms;
  rmSync(stamp, { force: true });
  const full = (await launchHost()).ms;
  return { stamped, full };
}

const host = await measureHost();
const ipc = await measureIpc();
const chromium = await measureChromium();
const sidecarStartup = await measureSidecarStartup();

console.log('App start-up, memory and IPC (medians of %d launches)', RUNS);
console.log('| | launch → page loaded | RSS, all processes | PSS |');
console.log('|---|---|---|---|');
console.log(
  `| Quenvar (WebKitGTK) | ${host.load.toFixed(0)} ms | ${mb(host.memory.rss)} | ${mb(host.memory.pss)} |`,
);
if (chromium) {
  console.log(
    `| Same bundle in Chromium --app | ${chromium.load.toFixed(0)} ms | ${mb(chromium.memory.rss)} | ${mb(chromium.memory.pss)} |`,
  );
} else {
  console.log('| Chromium | not installed | | |');
}
if (sidecarStartup) {
  console.log(
    `Start-up with the real sidecar: build stamp matching ${sidecarStartup.stamped.toFixed(0)} ms, full install + build ${(sidecarStartup.full / 1000).toFixed(1)} s`,
  );
} else {
  console.log('Start-up with the real sidecar: skipped, 127.0.0.1:8765 is in use');
}
console.log(
  `IPC round trip, 2000 get_app_version calls in batches of 20: median ${ipc.median.toFixed(3)} ms, p99 ${ipc.p99.toFixed(3)} ms per call`,
);
