// Sidecar benchmark, on 127.0.0.1 only: a fake OpenAI-style provider and the
// clients run in this process, the built sidecar (dist/server.js) as a child.
//
//   memory:  RSS after start, then every 100 of 2000 sequential requests
//   latency: first provider chunk -> first "token" event at the client (the
//            sidecar's added time), for the sequential requests and for waves
//            of 20 concurrent streams; for the waves also request sent -> first
//            token, so time saved in one place is not just spent in another
//   cpu:     the sidecar's CPU time per sequential request
//
// node bench/run.mjs [--json]   (--json: one JSON object line on stdout)
// BENCH_NODE_ARGS="--cpu-prof" passes flags to the sidecar's node (profiling).
// BENCH_SIDECAR_DIR=<folder> runs another built copy of the sidecar (its dist/
// and node_modules/), to compare two versions in turn on the same machine.
import { mkdtemp, mkdir, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startFakeProvider } from 'quenvar-fake-services';
import { chatOnce } from './chat-client.mjs';
import { cpuMs, rssMiB, startSidecar } from './sidecar-process.mjs';

const SEQUENTIAL = Number(process.env.BENCH_REQUESTS ?? 2000);
const SAMPLE_EVERY = 100;
const WARMUP = 5;
const CONCURRENT = 20;
const WAVES = Number(process.env.BENCH_WAVES ?? 10);
const GOALS = { rssMiB: 150, concurrentAddedP99Ms: 50 };

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const asJson = process.argv.includes('--json');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const round = (value, digits = 1) => +value.toFixed(digits);

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

async function main() {
  const home = await mkdtemp(path.join(os.tmpdir(), 'quenvar-bench-'));
  // Each question carries a tag ("bench-<n>"), so a client can subtract the
  // time its request's first chunk was written from when its first token came.
  const asked = new Map();
  const provider = await startFakeProvider({
    respond: (request) => {
      asked.set(/bench-\d+/.exec(JSON.stringify(request.body))?.[0], request);
      return { text: ['Hello', ', world'], delayMs: 0 };
    },
  });
  const nodeArgs = (process.env.BENCH_NODE_ARGS ?? '').split(' ').filter(Boolean);
  const sidecar = startSidecar({
    root: process.env.BENCH_SIDECAR_DIR ?? root,
    home,
    providerUrl: provider.url,
    nodeArgs,
  });
  let serial = 0;
  /** One request: the sidecar's added time to first token, and the whole wait for it, in ms. */
  const timedChat = async (port) => {
    const tag = `bench-${serial++}`;
    const sentAt = performance.now();
    const firstTokenAt = await chatOnce(port, tag);
    return { added: firstTokenAt - asked.get(tag).firstChunkAt, total: firstTokenAt - sentAt };
  };
  try {
    const port = await sidecar.listening;
    await sleep(1500);
    const rssStart = await rssMiB(sidecar.pid);

    const rssSeries = [];
    const sequentialMs = [];
    const cpuBefore = await cpuMs(sidecar.pid);
    for (let i = 1; i <= SEQUENTIAL; i++) {
      const { added } = await timedChat(port);
      if (i > WARMUP) sequentialMs.push(added);
      if (i % SAMPLE_EVERY === 0) {
        rssSeries.push({ request: i, mb: round(await rssMiB(sidecar.pid)) });
      }
    }
    const cpuPerRequest = ((await cpuMs(sidecar.pid)) - cpuBefore) / SEQUENTIAL;

    const concurrent = [];
    for (let w = 0; w < WAVES; w++) {
      concurrent.push(
        ...(await Promise.all(Array.from({ length: CONCURRENT }, () => timedChat(port)))),
      );
    }
    const concurrentMs = concurrent.map((c) => c.added);
    const concurrentTotalMs = concurrent.map((c) => c.total);

    const at = (n) => rssSeries.find((s) => s.request === n)?.mb;
    const flat = rssSeries.filter((s) => s.request >= SAMPLE_EVERY).map((s) => s.mb);
    const results = {
      rssStartMB: round(rssStart),
      rssAt100MB: at(100),
      rssAt2000MB: at(SEQUENTIAL),
      rssMaxFrom100MB: Math.max(...flat),
      rssSeriesMB: rssSeries.map((s) => s.mb),
      sequentialAddedP50Ms: round(percentile(sequentialMs, 50), 2),
      sequentialAddedP99Ms: round(percentile(sequentialMs, 99), 2),
      concurrentStreams: CONCURRENT,
      concurrentSamples: concurrentMs.length,
      concurrentAddedP50Ms: round(percentile(concurrentMs, 50), 2),
      concurrentAddedP99Ms: round(percentile(concurrentMs, 99), 2),
      concurrentFirstTokenP50Ms: round(percentile(concurrentTotalMs, 50), 2),
      concurrentFirstTokenP99Ms: round(percentile(concurrentTotalMs, 99), 2),
      cpuMsPerRequest: round(cpuPerRequest, 2),
      node: process.version,
      cpus: os.cpus().length,
    };
    report(results);
    await mkdir(path.join(root, 'bench', 'results'), { recursive: true });
    await writeFile(
      path.join(root, 'bench', 'results', 'latest.json'),
      `${JSON.stringify(results, null, 2)}\n`,
    );
  } finally {
    await sidecar.stop();
    await provider.close();
    await rm(home, { recursive: true, force: true });
  }
}

function report(r) {
  if (asJson) return console.log(JSON.stringify(r));
  const spread = r.rssMaxFrom100MB - r.rssAt100MB;
  console.log(`RSS after start: ${r.rssStartMB} MB`);
  console.log(`RSS every ${SAMPLE_EVERY} requests (MB): ${r.rssSeriesMB.join(' ')}`);
  console.log(
    `RSS after ${SEQUENTIAL} requests: ${r.rssAt2000MB} MB (goal <= ${GOALS.rssMiB} MB, flat from request 100: ` +
      `at 100 ${r.rssAt100MB} MB, highest after ${r.rssMaxFrom100MB} MB, +${round(spread)} MB)`,
  );
  console.log(
    `first provider chunk -> first "token" event, sequential: median ${r.sequentialAddedP50Ms} ms, p99 ${r.sequentialAddedP99Ms} ms`,
  );
  console.log(
    `added time to first token, ${r.concurrentStreams} concurrent streams (${r.concurrentSamples} samples): ` +
      `p50 ${r.concurrentAddedP50Ms} ms, p99 ${r.concurrentAddedP99Ms} ms (goal p99 <= ${GOALS.concurrentAddedP99Ms} ms)`,
  );
  console.log(
    `  request sent -> first token in those waves: p50 ${r.concurrentFirstTokenP50Ms} ms, p99 ${r.concurrentFirstTokenP99Ms} ms`,
  );
  console.log(`sidecar CPU per sequential request: ${r.cpuMsPerRequest} ms`);
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
