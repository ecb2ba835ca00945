// Sidecar benchmark: latency from the provider's first streamed chunk to the
// first "token" event at a client, and the resident memory of the idle server.
// Everything runs on 127.0.0.1: a fake OpenAI-style provider in this process,
// the built sidecar (dist/server.js) as a child process, and an HTTP client.
import { spawn } from 'node:child_process';
import { mkdtemp, readFile, rm, mkdir, writeFile } from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROUNDS = 50;
const WARMUP = Number(process.env.BENCH_WARMUP ?? 5);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

/** Fake provider: streams an OpenAI chat-completions answer; notes when the first chunk leaves. */
function startFakeProvider() {
  const firstChunkAt = [];
  const chunk = (delta, finish = null) =>
    `data: ${JSON.stringify({ id: 'chatcmpl-bench', object: 'chat.completion.chunk', created: 1, model: 'bench', choices: [{ index: 0, delta, finish_reason: finish }] })}\n\n`;
  const server = http.createServer((req, res) => {
    req.resume();
    req.on('end', () => {
      res.writeHead(200, { 'content-type': 'text/event-stream' });
      firstChunkAt.push(performance.now());
      res.write(chunk({ role: 'assistant', content: 'Hello' }));
      setImmediate(() => {
        res.write(chunk({ content: ', world' }));
        res.end(`${chunk({}, 'stop')}data: [DONE]\n\n`);
      });
    });
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => resolve({ server, firstChunkAt })),
  );
}

function startSidecar(providerPort, home) {
  const child = spawn(process.execPath, [path.join(root, 'dist', 'server.js')], {
    cwd: root,
    env: {
      PATH: process.env.PATH ?? '',
      HOME: home,
      AGENT_PORT: '0',
      OPENAI_BASE_URL: `http://127.0.0.1:${providerPort}/v1`,
    },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let output = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`sidecar did not start:\n${output}`)), 15_000);
    child.stdout.setEncoding('utf8').on('data', (text) => {
      output += text;
      const match = /Listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(output);
      if (match) {
        clearTimeout(timer);
        child.stdout.removeAllListeners('data');
        child.stdout.resume();
        resolve({ child, port: Number(match[1]) });
      }
    });
  });
}

/** One chat request; resolves with the time the first "token" event was parsed. */
function chatOnce(port) {
  const body = JSON.stringify({
    message: 'hi',
    apiKey: 'bench-key',
    model: 'bench',
    providerId: 'openai',
  });
  return new Promise((resolve, reject) => {
    let firstTokenAt;
    let buffer = '';
    const req = http.request(
      {
        host: '127.0.0.1',
        port,
        method: 'POST',
        path: '/api/chat/stream',
        headers: { 'content-type': 'application/json' },
      },
      (res) => {
        res.setEncoding('utf8');
        res.on('data', (text) => {
          if (firstTokenAt !== undefined) return;
          buffer += text;
          for (const line of buffer.split('\n')) {
            if (line.startsWith('data:') && JSON.parse(line.slice(5)).type === 'token') {
              firstTokenAt = performance.now();
              break;
            }
          }
        });
        res.on('end', () =>
          firstTokenAt === undefined ? reject(new Error('no token event')) : resolve(firstTokenAt),
        );
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

/** Resident set size in MiB, from /proc where available, else from ps. */
async function rssMiB(pid) {
  try {
    const status = await readFile(`/proc/${pid}/status`, 'utf8');
    const kb = Number(/VmRSS:\s+(\d+)\s+kB/.exec(status)[1]);
    return kb / 1024;
  } catch {
    const ps = spawn('ps', ['-o', 'rss=', '-p', String(pid)]);
    let out = '';
    ps.stdout.on('data', (d) => (out += d));
    await new Promise((resolve) => ps.on('close', resolve));
    return Number(out.trim()) / 1024;
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const percentile = (sorted, p) =>
  sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

async function main() {
  const home = await mkdtemp(path.join(os.tmpdir(), 'quenvar-bench-'));
  const provider = await startFakeProvider();
  const { child, port } = await startSidecar(provider.server.address().port, home);
  try {
    await sleep(1500);
    const idleAtStart = await rssMiB(child.pid);

    for (let i = 0; i < WARMUP; i++) await chatOnce(port);
    const latencies = [];
    for (let i = 0; i < ROUNDS; i++) {
      const before = provider.firstChunkAt.length;
      const firstTokenAt = await chatOnce(port);
      latencies.push(firstTokenAt - provider.firstChunkAt[before]);
    }
    await sleep(1500);
    const idleAfterLoad = await rssMiB(child.pid);

    const sorted = [...latencies].sort((a, b) => a - b);
    const median = (sorted[(ROUNDS - 1) >> 1] + sorted[ROUNDS >> 1]) / 2;
    const results = {
      firstChunkToFirstTokenMs: {
        rounds: ROUNDS,
        median: +median.toFixed(3),
        p90: +percentile(sorted, 90).toFixed(3),
        min: +sorted[0].toFixed(3),
        max: +sorted.at(-1).toFixed(3),
      },
      idleRssMiB: { afterStart: +idleAtStart.toFixed(1), afterRequests: +idleAfterLoad.toFixed(1) },
      node: process.version,
      cpus: os.cpus().length,
    };
    console.log(
      `first provider chunk -> first "token" event, median of ${ROUNDS}: ${results.firstChunkToFirstTokenMs.median} ms`,
    );
    console.log(
      `  (p90 ${results.firstChunkToFirstTokenMs.p90} ms, min ${results.firstChunkToFirstTokenMs.min} ms, max ${results.firstChunkToFirstTokenMs.max} ms)`,
    );
    console.log(
      `idle sidecar RSS: ${results.idleRssMiB.afterStart} MiB after start, ${results.idleRssMiB.afterRequests} MiB after the requests`,
    );
    await mkdir(path.join(root, 'bench', 'results'), { recursive: true });
    await writeFile(
      path.join(root, 'bench', 'results', 'latest.json'),
      `${JSON.stringify(results, null, 2)}\n`,
    );
  } finally {
    child.kill('SIGTERM');
    provider.server.close();
    await rm(home, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
