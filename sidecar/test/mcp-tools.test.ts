import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { startFakeProvider, type FakeProvider } from 'quenvar-fake-services';
import { parseMcpConfig } from '../src/mcp/mcp-config.js';
import { exposedToolName } from '../src/mcp/mcp-tool-servers.js';
import { answerText, postJson, streamChat } from './helpers/chat-client.js';
import { startTestApp, type TestApp } from './helpers/test-app.js';

// Compiled tests live in .test-build/test; the fixture stays in test/fixtures.
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const fixture = path.join(root, 'test', 'fixtures', 'echo-mcp-server.mjs');

describe('MCP tool servers from the configuration file', () => {
  let dir: string;
  let provider: FakeProvider;
  let sidecar: TestApp;

  before(async () => {
    dir = await mkdtemp(path.join(os.tmpdir(), 'quenvar-mcp-'));
    const configPath = path.join(dir, 'mcp.json');
    await writeFile(
      configPath,
      JSON.stringify({
        mcpServers: {
          fixture: {
            command: process.execPath,
            args: [fixture],
            env: { FIXTURE_GREETING: 'hello' },
            cwd: root,
          },
          broken: { command: path.join(dir, 'no-such-binary') },
          off: { command: 'never-started', disabled: true },
        },
      }),
    );
    provider = await startFakeProvider();
    process.env.QUENVAR_TEST_SECRET = 'must-not-leak';
    sidecar = await startTestApp({
      OPENAI_BASE_URL: `${provider.origin}/v1`,
      QUENVAR_MCP_CONFIG: configPath,
    });
  });
  after(async () => {
    delete process.env.QUENVAR_TEST_SECRET;
    await sidecar.close();
    await provider.close();
    await rm(dir, { recursive: true, force: true });
  });

  const chat = (message: string) =>
    postJson(`${sidecar.url}/api/chat/stream`, {
      message,
      apiKey: 'k-123456',
      model: 'm',
      providerId: 'openai',
    });

  it("offers the server's tools next to the built-in ones and runs them", async () => {
    provider.reply({ toolCalls: [{ id: 'c1', name: 'fixture_echo', args: { text: 'ping' } }] });
    provider.reply({ text: ['done'] });
    const reply = await chat('echo ping');

    assert.deepEqual(
      reply.events.map((e) => e.type),
      ['tool_start', 'tool_end', 'token'],
      reply.text,
    );
    assert.deepEqual(reply.events[1], {
      type: 'tool_end',
      callId: reply.events[0]!.callId,
      tool: 'fixture_echo',
      output: 'hello: ping',
    });
    assert.equal(answerText(reply.events), 'done');
    const offered = (provider.requests[0]!.body.tools as { function: { name: string } }[]).map(
      (t) => t.function.name,
    );
    assert.ok(offered.includes('get_current_time') && offered.includes('gmail_search'));
    assert.ok(offered.includes('fixture_echo') && offered.includes('fixture_fail'));
    assert.ok(
      sidecar.logger.lines.some((line) => line.includes('Tool server "broken" did not start')),
    );
  });

  it('a tool not marked read-only runs once allowed; its error result becomes an "error" event', async () => {
    provider.reply({ toolCalls: [{ id: 'c2', name: 'fixture_fail', args: {} }] });
    provider.reply({ text: ['sorry'] });
    const reply = await streamChat(
      `${sidecar.url}/api/chat/stream`,
      { message: 'fail please', apiKey: 'k-123456', model: 'm', providerId: 'openai' },
      async (event) => {
        if (event.type !== 'tool_confirm') return;
        await fetch(`${sidecar.url}/api/chat/confirm`, {
          method: 'POST',
          headers: { 'content-type': 'application/json' },
          body: JSON.stringify({ id: event.id, allow: true }),
        });
      },
    );
    assert.deepEqual(
      reply.events.map((e) => e.type),
      ['tool_start', 'tool_confirm', 'error', 'token'],
    );
    assert.equal(reply.events[1]!.tool, 'fixture_fail');
    assert.match(reply.events[2]!.error, /fixture_fail failed: the fixture refused/);
  });

  it("the sidecar's own environment does not reach tool servers", async () => {
    provider.reply({
      toolCalls: [{ id: 'c3', name: 'fixture_env_has', args: { name: 'QUENVAR_TEST_SECRET' } }],
    });
    provider.reply({ text: ['ok'] });
    const reply = await chat('check env');
    assert.equal(reply.events[1]!.output, 'false');
  });
});

describe('MCP configuration parsing', () => {
  it('accepts the documented shape and names what is wrong otherwise', () => {
    const good = parseMcpConfig({
      mcpServers: { files: { command: 'npx', args: ['-y', 'server'], env: { A: 'b' } } },
    });
    assert.ok(good.ok);
    assert.deepEqual(good.value, [
      { name: 'files', command: 'npx', args: ['-y', 'server'], env: { A: 'b' }, cwd: undefined },
    ]);

    const bad: [unknown, RegExp][] = [
      [{}, /"mcpServers"/],
      [{ mcpServers: { x: {} } }, /server "x" needs a "command"/],
      [{ mcpServers: { x: { command: 'a', args: 'b' } } }, /"args" must be a list/],
      [{ mcpServers: { x: { command: 'a', env: { N: 1 } } } }, /"env" must map/],
    ];
    for (const [doc, pattern] of bad) {
      const result = parseMcpConfig(doc);
      assert.ok(!result.ok);
      assert.match(result.error, pattern);
    }
  });

  it('exposes tool names that every provider accepts', () => {
    assert.equal(exposedToolName('my files', 'read.file'), 'my_files_read_file');
    assert.equal(exposedToolName('s', 'x'.repeat(100)).length, 64);
  });
});
