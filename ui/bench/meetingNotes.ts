// Notes for a 3-hour meeting through the real sidecar and a scripted
// provider that answers at once: how much time the app itself adds (cutting
// the transcript, building and sending each step, the sidecar's handling,
// reading the streams, merging) beyond the provider's own time. Goal: under
// 1 s in all.

import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { dirname, join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';

import { startFakeProvider } from '../../testing/fake-services/index.js';
import { longMeeting } from '../../testing/fixtures/meeting.js';
import { chunkChars, chunkLine, createNotesWriter, sidecarNotesStream } from '../core/notes';
import { holdKey } from '../core/settings/heldKeys';
import { storedKeysReady } from '../core/settings/storedKeys';
import { installWebviewShims } from './nodeShims';

const ROUNDS = 3;
const MODEL = 'gpt-4o-mini';
const here = dirname(fileURLToPath(import.meta.url));
const NOTES = `## Summary\n${'The team went through the plan. '.repeat(30)}\n## Decisions\n- Ship on Tuesday.\n## Action items\n- [ ] Migrate the data — Priya\n## Open questions\nNone.\n`;

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => resolve(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

async function waitForHealth(url: string): Promise<void> {
  for (let i = 0; i < 200; i++) {
    try {
      if ((await fetch(`${url}/health`)).ok) return;
    } catch {
      // Not listening yet.
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('the sidecar did not start');
}

const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;

export async function main(): Promise<void> {
  installWebviewShims();
  localStorage.setItem(
    'settings',
    JSON.stringify({
      selectedProvider: 'openai',
      apiKey: 'sk-bench',
      selectedModel: MODEL,
      isApiKeySubmitted: true,
    }),
  );
  // The key as the host would hand it to the page.
  await storedKeysReady();
  holdKey('apiKey', { owner: 'openai', value: 'sk-bench', submitted: true });
  // The provider's own time per request: from its arrival to the end of its stream.
  let providerMs = 0;
  const provider = await startFakeProvider({
    respond: (request) => {
      const arrived = performance.now();
      void request.closed.then(() => (providerMs += performance.now() - arrived));
      return { text: NOTES.match(/[\s\S]{1,40}/g)! };
    },
  });
  const port = await freePort();
  const sidecar = spawn(process.execPath, ['dist/server.js'], {
    cwd: join(here, '../../sidecar'),
    env: { ...process.env, AGENT_PORT: String(port), OPENAI_BASE_URL: provider.url },
    stdio: 'ignore',
  });
  const serverUrl = `http://127.0.0.1:${port}`;
  const log = console.log;
  try {
    await waitForHealth(serverUrl);
    const lines = longMeeting({ minutes: 180 }).map(chunkLine);
    const chars = lines.reduce((sum, line) => sum + line.text.length, 0);
    const totals: number[] = [];
    const own: number[] = [];
    let requests = 0;
    let parts = 0;
    for (let round = 0; round <= ROUNDS; round++) {
      providerMs = 0;
      const before = provider.requests.length;
      console.log = () => {};
      const started = performance.now();
      const writer = createNotesWriter(
        {
          lines,
          chunkChars: chunkChars(MODEL),
          template: '## Summary\n## Decisions',
          title: 'Bench',
        },
        sidecarNotesStream(serverUrl),
      );
      const notes = await writer.run();
      const total = performance.now() - started;
      console.log = log;
      if (!notes) throw new Error(`no notes: ${writer.getState().error}`);
      // The first round warms the sidecar and the provider connection up.
      if (round === 0) continue;
      totals.push(total);
      own.push(total - providerMs);
      requests = provider.requests.length - before;
      parts = writer.getState().parts;
    }
    log(
      `meeting notes, 3-hour transcript (${lines.length} lines, ${Math.round(chars / 1000)} k characters)`,
    );
    log(`  parts ${parts}, requests ${requests}, median of ${ROUNDS} rounds`);
    log(
      `  total ms ${median(totals).toFixed(0)}, app's own ms ${median(own).toFixed(0)} (goal < 1000)`,
    );
  } finally {
    console.log = log;
    sidecar.kill();
    await provider.close();
  }
}
