import assert from 'node:assert/strict';
import { mkdtemp, rm, utimes, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { describe, it } from 'node:test';
import { findCredentialsFile, parseCredentials, parseExpiry } from '../src/google/credentials.js';
import { loadSettings } from '../src/settings.js';

function settings(env: Record<string, string>, home: string | null = '/home/u') {
  const result = loadSettings(env, home ?? undefined, '/work/dir');
  assert.ok(result.ok, result.ok ? '' : result.error);
  return result.value;
}

describe('settings from the environment', () => {
  it('defaults to port 8765, the public provider APIs and the app origins', () => {
    const s = settings({});
    assert.equal(s.host, '127.0.0.1');
    assert.equal(s.port, 8765);
    assert.deepEqual(s.providerBaseUrls, {
      openai: 'https://api.openai.com/v1',
      anthropic: 'https://api.anthropic.com/v1',
      xai: 'https://api.x.ai/v1',
      gemini: 'https://generativelanguage.googleapis.com/v1beta',
    });
    assert.deepEqual(
      [...s.allowedOrigins],
      ['quenvar://localhost', 'http://127.0.0.1:1420', 'http://localhost:1420'],
    );
  });

  it('reads base addresses with the meaning of each provider SDK variable', () => {
    const cases: [
      Record<string, string>,
      keyof ReturnType<typeof settings>['providerBaseUrls'],
      string,
    ][] = [
      [{ OPENAI_BASE_URL: 'http://127.0.0.1:9000/v1/' }, 'openai', 'http://127.0.0.1:9000/v1'],
      [{ ANTHROPIC_BASE_URL: 'https://proxy.example' }, 'anthropic', 'https://proxy.example/v1'],
      [{ ANTHROPIC_BASE_URL: 'https://proxy.example/v1' }, 'anthropic', 'https://proxy.example/v1'],
      [{ XAI_BASE_URL: 'https://x.example/v1' }, 'xai', 'https://x.example/v1'],
      [
        { GOOGLE_GEMINI_BASE_URL: 'http://127.0.0.1:9001' },
        'gemini',
        'http://127.0.0.1:9001/v1beta',
      ],
      [
        { GOOGLE_GEMINI_BASE_URL: 'http://127.0.0.1:9001/v1' },
        'gemini',
        'http://127.0.0.1:9001/v1',
      ],
      [{ OPENAI_BASE_URL: '  ' }, 'openai', 'https://api.openai.com/v1'],
    ];
    for (const [env, key, expected] of cases) {
      assert.equal(settings(env).providerBaseUrls[key], expected, JSON.stringify(env));
    }
  });

  it('refuses values that would misroute requests', () => {
    const cases: [Record<string, string>, RegExp][] = [
      [{ AGENT_PORT: 'eighty' }, /AGENT_PORT/],
      [{ AGENT_PORT: '70000' }, /AGENT_PORT/],
      [{ OPENAI_BASE_URL: 'ftp://example.com' }, /OPENAI_BASE_URL.*http or https/],
      [{ GOOGLE_API_ROOT_URL: 'not a url' }, /GOOGLE_API_ROOT_URL/],
      [{ ANTHROPIC_BASE_URL: 'https://user:pw@proxy.example' }, /embedded credentials/],
      [{ QUENVAR_HISTORY_BUDGET_CHARS: '-1' }, /QUENVAR_HISTORY_BUDGET_CHARS/],
      [{ QUENVAR_HISTORY_BUDGET_CHARS: '24k' }, /QUENVAR_HISTORY_BUDGET_CHARS/],
    ];
    for (const [env, pattern] of cases) {
      const result = loadSettings(env, '/home/u', '/work/dir');
      assert.ok(!result.ok, JSON.stringify(env));
      assert.match(result.error, pattern);
    }
  });

  it('adds listed origins, normalised', () => {
    const s = settings({ QUENVAR_ALLOWED_ORIGINS: 'HTTP://Example.test:3000/, ,quenvar://other' });
    assert.ok(s.allowedOrigins.has('http://example.test:3000'));
    assert.ok(s.allowedOrigins.has('quenvar://other'));
  });

  it('finds the Workspace credentials directory like the host that writes it', () => {
    assert.equal(
      settings({ GOOGLE_MCP_CREDENTIALS_DIR: '/creds' }).google.credentialsDir,
      '/creds',
    );
    assert.equal(
      settings({ GOOGLE_MCP_CREDENTIALS_DIR: '' }).google.credentialsDir,
      '/work/dir',
      'empty counts as set',
    );
    assert.equal(settings({}).google.credentialsDir, '/home/u/.google_workspace_mcp/credentials');
    assert.equal(settings({}, null).google.credentialsDir, '/work/dir/.credentials');
  });
});

describe('Workspace credentials file', () => {
  it('reads "expiry" as UTC to the millisecond', () => {
    assert.equal(parseExpiry('2023-11-14T23:13:19.123000'), 1700003599123);
    assert.equal(parseExpiry('2023-11-14T23:13:19'), 1700003599000);
    assert.equal(parseExpiry('tomorrow'), undefined);
  });

  it('accepts the host layout and refuses a file without tokens', () => {
    const parsed = parseCredentials({
      client_id: 'id',
      client_secret: '',
      expiry: null,
      refresh_token: 'r',
      scopes: ['a', '', 'b'],
      token: 't',
      token_uri: 'https://oauth2.googleapis.com/token',
    });
    assert.ok(parsed.ok);
    assert.equal(parsed.value.expiryMs, undefined);
    assert.deepEqual(parsed.value.scopes, ['a', 'b']);
    assert.ok(!parseCredentials({ client_id: 'id', token: '', refresh_token: null }).ok);
  });

  it('uses the most recently written file when several accounts left one', async () => {
    const dir = await mkdtemp(path.join(os.tmpdir(), 'quenvar-find-'));
    try {
      await writeFile(path.join(dir, 'old@example.com.json'), '{}');
      await writeFile(path.join(dir, 'new@example.com.json'), '{}');
      await writeFile(path.join(dir, 'notes.txt'), '');
      await utimes(path.join(dir, 'old@example.com.json'), new Date(1000), new Date(1000));
      assert.equal(path.basename((await findCredentialsFile(dir))!.path), 'new@example.com.json');
      assert.equal(await findCredentialsFile(path.join(dir, 'missing')), undefined);
    } finally {
      await rm(dir, { recursive: true, force: true });
    }
  });
});
