import assert from 'node:assert/strict';
import { spawn, type ChildProcess } from 'node:child_process';
import { copyFile, mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { startFakeProvider, type FakeProvider } from 'quenvar-fake-services';
import { answerText, postJson } from './helpers/chat-client.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const KEY = 'sk-proc-SECRET-9f8e7d6c5b4a';

// The bundle is started from a folder laid out as an installed copy is (the
// one file and a package.json, no node_modules anywhere above it), so a
// dependency left out of it fails here.
describe('node dist/server.js', () => {
  let child: ChildProcess;
  let output = '';
  let url = '';
  let home = '';
  let installed = '';
  let server = '';
  let provider: FakeProvider;

  before(async () => {
    provider = await startFakeProvider();
    home = await mkdtemp(path.join(os.tmpdir(), 'quenvar-home-'));
    installed = await mkdtemp(path.join(os.tmpdir(), 'quenvar-installed-sidecar-'));
    server = path.join(installed, 'dist', 'server.js');
    await mkdir(path.dirname(server));
    await copyFile(path.join(root, 'dist', 'server.js'), server);
    await writeFile(path.join(installed, 'package.json'), '{"type": "module"}\n');
    child = spawn(process.execPath, [server], {
      cwd: installed,
      env: {
        PATH: process.env.PATH ?? '',
        HOME: home,
        AGENT_PORT: '0',
        OPENAI_BASE_URL: `${provider.origin}/v1`,
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    child.stdout!.setEncoding('utf8').on('data', (chunk: string) => (output += chunk));
    child.stderr!.setEncoding('utf8').on('data', (chunk: string) => (output += chunk));
    url = await new Promise<string>((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`server did not start:\n${output}`)), 10_000);
      child.stdout!.on('data', () => {
        const match = /Listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
        if (match) {
          clearTimeout(timer);
          resolve(match[1]!);
        }
      });
    });
  });

  after(async () => {
    if (child.exitCode === null) child.kill('SIGKILL');
    await provider.close();
    await rm(home, { recursive: true, force: true });
    await rm(installed, { recursive: true, force: true });
  });

  it('serves a chat, logs one line per request, and never logs the key', async () => {
    provider.reply({ text: ['from ', 'the process'] });
    const reply = await postJson(`${url}/api/chat/stream`, {
      message: 'hi',
      apiKey: KEY,
      model: 'm',
      providerId: 'openai',
    });
    assert.equal(answerText(reply.events), 'from the process');
    await fetch(`${url}/design/ping?token=${KEY}`);
    await fetch(`${url}/health?token=${KEY}`);

    await new Promise((resolve) => setTimeout(resolve, 100));
    assert.match(output, /\[http\] POST \/api\/chat\/stream 200 \d+\.\d+ms/);
    assert.match(
      output,
      /\[http\] GET \/design\/ping 200 \d+\.\d+ms\n/,
      'the query string is not logged',
    );
    assert.doesNotMatch(output, /\/health/, 'the liveness check is not logged');
    assert.match(output, new RegExp(`key length=${KEY.length}`));
    assert.ok(!output.includes(KEY), output);
  });

  it('stops cleanly on SIGTERM', async () => {
    const exited = new Promise<number | null>((resolve) =>
      child.once('exit', (code) => resolve(code)),
    );
    child.kill('SIGTERM');
    assert.equal(await exited, 0);
  });

  it('refuses to start with an invalid setting', async () => {
    const bad = spawn(process.execPath, [server], {
      env: { PATH: process.env.PATH ?? '', HOME: home, AGENT_PORT: 'not-a-port' },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let stderr = '';
    bad.stderr!.setEncoding('utf8').on('data', (chunk: string) => (stderr += chunk));
    const code = await new Promise<number | null>((resolve) => bad.once('exit', resolve));
    assert.equal(code, 1);
    assert.match(stderr, /AGENT_PORT must be a port number/);
  });
});
