// Sidecar start-up: from spawning `node <script>` to its "Listening on" line,
// over several starts, on loopback port 0 (never the app's 8765): the wall
// time, and the CPU time the process used by then, which a busy machine
// changes far less.
//
//   node bench/sidecar-startup.mjs [--node <binary>] [--script <server.js>] [--runs N] [--json]
//
// --node defaults to the `node` running this script (QUENVAR_NODE when set,
// as the app does); --script to the built sidecar, sidecar/dist/server.js.
// To compare two builds, run this once for each, one after the other: the
// figures move with the machine's load.
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { values } = parseArgs({
  options: {
    node: { type: 'string', default: process.env.QUENVAR_NODE || process.execPath },
    script: { type: 'string', default: path.resolve(here, '../sidecar/dist/server.js') },
    runs: { type: 'string', default: '10' },
    json: { type: 'boolean', default: false },
  },
});

/** User + system CPU time of a process so far, in ms (Linux /proc, 100 ticks a second). */
function cpuMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  // Fields after the command name, which is in parentheses and may hold spaces.
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) * 10;
}

/**
 * { wallMs, cpuMs } from spawn to "Listening on"; the child is killed by its
 * PID afterwards.
 */
async function oneStart(home) {
  const started = performance.now();
  const child = spawn(values.node, [values.script], {
    cwd: path.dirname(path.dirname(values.script)),
    env: { PATH: process.env.PATH ?? '', HOME: home, AGENT_PORT: '0' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  let output = '';
  try {
    return await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no start within 60 s:\n${output}`)), 60_000);
      child.once('exit', (code, signal) => {
        clearTimeout(timer);
        reject(new Error(`the sidecar ended (${code ?? signal}):\n${output}`));
      });
      child.stderr.setEncoding('utf8').on('data', (text) => (output += text));
      child.stdout.setEncoding('utf8').on('data', (text) => {
        output += text;
        if (output.includes('Listening on http://127.0.0.1:')) {
          clearTimeout(timer);
          resolve({ wallMs: performance.now() - started, cpuMs: cpuMs(child.pid) });
        }
      });
    });
  } finally {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    await exited;
  }
}

const home = await mkdtemp(path.join(os.tmpdir(), 'quenvar-startup-'));
const starts = [];
try {
  // One start before measuring, so every measured one reads warm file caches.
  await oneStart(home);
  for (let i = 0; i < Number(values.runs); i++) starts.push(await oneStart(home));
} finally {
  await rm(home, { recursive: true, force: true });
}
const median = (key) => {
  const sorted = starts.map((start) => start[key]).sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const figures = {
  sidecarStartWallMs: Math.round(median('wallMs')),
  sidecarStartCpuMs: median('cpuMs'),
  runs: starts.length,
};
if (values.json) {
  console.log(JSON.stringify(figures));
} else {
  console.log(`Sidecar start-up, ${values.script} on ${values.node} (median of ${starts.length}):`);
  console.log(
    `  ${figures.sidecarStartWallMs} ms to listening, ${figures.sidecarStartCpuMs} ms CPU`,
  );
}
