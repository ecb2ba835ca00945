import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import {
  startFakeGoogle,
  startFakeProvider,
  type CredentialsDir,
  type FakeGoogle,
} from 'quenvar-fake-services';
import { memoryLogger } from '../src/log.js';
import { loadSettings } from '../src/settings.js';
import { builtInTools } from '../src/sidecar-tools.js';
import { AccountNotConnectedError, type AgentTool } from '../src/tools/agent-tool.js';
import { answerText, postJson } from './helpers/chat-client.js';
import { startTestApp } from './helpers/test-app.js';

function googleTools(credentialsDir: string, apiRoot: string): Map<string, AgentTool> {
  const settings = loadSettings(
    { GOOGLE_MCP_CREDENTIALS_DIR: credentialsDir, GOOGLE_API_ROOT_URL: apiRoot },
    '/nonexistent-home',
  );
  assert.ok(settings.ok);
  return new Map(builtInTools(settings.value.google, memoryLogger()).map((t) => [t.name, t]));
}

function run(tools: Map<string, AgentTool>, name: string, input: unknown): Promise<any> {
  const found = tools.get(name);
  assert.ok(found, `tool ${name} exists`);
  return found.tool.execute!(input as never, {
    toolCallId: 'call-1',
    messages: [],
  }) as Promise<any>;
}

describe('Google Workspace tools against a fake Google API', () => {
  let google: FakeGoogle;
  let creds: CredentialsDir;
  let tools: Map<string, AgentTool>;

  before(async () => {
    google = await startFakeGoogle();
  });
  after(() => google.close());
  beforeEach(async () => {
    google.calls.length = 0;
    await creds?.remove();
    creds = await google.writeCredentialsDir();
    tools = googleTools(creds.dir, google.origin);
  });

  it('refreshes an expired access token once with the stored refresh token', async () => {
    await run(tools, 'gmail_search', { query: 'from:alice' });
    await run(tools, 'drive_search_files', { text: 'budget' });

    const refreshes = google.callsTo('POST', '/token');
    assert.equal(refreshes.length, 1, 'the refreshed token is reused');
    const form = new URLSearchParams(refreshes[0]!.body);
    assert.equal(form.get('grant_type'), 'refresh_token');
    assert.equal(form.get('refresh_token'), 'stored-refresh-token');
    assert.equal(form.get('client_id'), 'client-id.apps.googleusercontent.com');
    const apiCalls = google.calls.filter((c) => c.path !== '/token');
    assert.ok(apiCalls.length >= 3);
    for (const call of apiCalls) {
      assert.equal(call.authorization, 'Bearer fresh-access-token', call.path);
    }
  });

  it('uses a still-valid access token without refreshing', async () => {
    await creds.remove();
    creds = await google.writeCredentialsDir({
      expiry: '2999-01-01T00:00:00.000000',
    });
    tools = googleTools(creds.dir, google.origin);
    await run(tools, 'calendar_list_events', {});
    assert.equal(google.callsTo('POST', '/token').length, 0);
    assert.equal(google.calls[0]!.authorization, 'Bearer stale-access-token');
  });

  it('Gmail: search, read, draft and send', async () => {
    const found = await run(tools, 'gmail_search', {
      query: 'from:alice newer_than:7d',
      maxResults: 5,
    });
    assert.deepEqual(
      found.messages.map((m: any) => [m.id, m.from, m.subject]),
      [['m1', 'Alice <alice@example.com>', 'Lunch']],
    );
    const list = google.callsTo('GET', '/gmail/v1/users/me/messages')[0]!;
    assert.equal(list.query.get('q'), 'from:alice newer_than:7d');
    assert.equal(list.query.get('maxResults'), '5');

    const read = await run(tools, 'gmail_read', { messageId: 'm1' });
    assert.equal(
      read.body,
      'Lunch on Friday? – Alice',
      'the plain-text part is preferred and decoded',
    );

    const mail = { to: ['bob@example.com'], subject: 'Café plans', body: 'See you at noon.' };
    const draft = await run(tools, 'gmail_draft', mail);
    assert.deepEqual(draft, { draftId: 'd1', messageId: 'm2' });
    const raw = JSON.parse(google.callsTo('POST', '/gmail/v1/users/me/drafts')[0]!.body).message
      .raw as string;
    const message = Buffer.from(raw, 'base64url').toString('utf8');
    assert.match(message, /^To: bob@example.com\r\n/);
    assert.match(message, /Subject: =\?UTF-8\?B\?Q2Fmw6kgcGxhbnM=\?=/);
    assert.ok(message.includes(Buffer.from('See you at noon.').toString('base64')));

    const sent = await run(tools, 'gmail_send', mail);
    assert.deepEqual(sent, { messageId: 'm3', threadId: 't3' });
  });

  it('Gmail: a header value with a line break is refused before anything is sent', async () => {
    await assert.rejects(
      run(tools, 'gmail_send', {
        to: ['bob@example.com'],
        subject: 'Hi\r\nBcc: eve@example.com',
        body: 'x',
      }),
      /Subject must not contain line breaks/,
    );
    await assert.rejects(
      run(tools, 'gmail_draft', {
        to: ['bob@example.com\nCc: eve@example.com'],
        subject: 's',
        body: 'x',
      }),
      /line breaks/,
    );
    assert.equal(google.calls.filter((c) => c.path.startsWith('/gmail')).length, 0);
  });

  it('Calendar: list, create and update events', async () => {
    const listed = await run(tools, 'calendar_list_events', {
      timeMin: '2023-11-15T00:00:00Z',
      maxResults: 3,
    });
    assert.deepEqual(
      listed.events.map((e: any) => [e.id, e.summary]),
      [['e1', 'Standup']],
    );
    const query = google.callsTo('GET', '/calendar/v3/calendars/primary/events')[0]!.query;
    assert.equal(query.get('timeMin'), '2023-11-15T00:00:00Z');
    assert.equal(query.get('singleEvents'), 'true');

    const created = await run(tools, 'calendar_create_event', {
      summary: 'Offsite',
      start: '2023-12-01',
      end: '2023-12-02',
      attendees: ['bob@example.com'],
    });
    assert.equal(created.id, 'e2');
    const insertBody = JSON.parse(
      google.callsTo('POST', '/calendar/v3/calendars/primary/events')[0]!.body,
    );
    assert.deepEqual(insertBody.start, { date: '2023-12-01' }, 'a bare date is an all-day event');
    assert.deepEqual(insertBody.attendees, [{ email: 'bob@example.com' }]);

    await run(tools, 'calendar_update_event', {
      eventId: 'e1',
      start: '2023-11-15T10:00:00+01:00',
      timeZone: 'Europe/Paris',
    });
    const patchBody = JSON.parse(
      google.callsTo('PATCH', '/calendar/v3/calendars/primary/events/e1')[0]!.body,
    );
    assert.deepEqual(
      patchBody,
      { start: { dateTime: '2023-11-15T10:00:00+01:00', timeZone: 'Europe/Paris' } },
      'only the given fields change',
    );
  });

  it('Drive: the search text stays one quoted value', async () => {
    const result = await run(tools, 'drive_search_files', { text: "budget' or name contains 'x" });
    assert.equal(result.files[0].name, 'Budget 2024');
    const q = google.callsTo('GET', '/drive/v3/files')[0]!.query.get('q');
    assert.equal(q, "fullText contains 'budget\\' or name contains \\'x' and trashed = false");
  });

  it('a revoked grant asks the user to reconnect', async () => {
    google.routes.set('POST /token', () => ({
      status: 400,
      json: { error: 'invalid_grant', error_description: 'Token has been expired or revoked.' },
    }));
    try {
      await assert.rejects(run(tools, 'gmail_search', { query: 'x' }), (error: unknown) => {
        assert.ok(error instanceof AccountNotConnectedError);
        assert.equal(error.notice.provider, 'google');
        assert.match(error.notice.content, /connect Google Suite again/);
        return true;
      });
    } finally {
      google.routes.set('POST /token', () => ({
        json: { access_token: 'fresh-access-token', expires_in: 3600 },
      }));
    }
  });

  it("a Google API error keeps Google's message", async () => {
    await assert.rejects(
      run(tools, 'gmail_read', { messageId: 'missing' }),
      /Google API error \(404\): No route GET \/gmail\/v1\/users\/me\/messages\/missing/,
    );
  });
});

describe('Google tools in a chat', () => {
  it('without a credentials file: "oauth_required" instead of a tool call, and no Google request', async () => {
    const provider = await startFakeProvider();
    const google = await startFakeGoogle();
    const sidecar = await startTestApp({
      OPENAI_BASE_URL: `${provider.origin}/v1`,
      GOOGLE_MCP_CREDENTIALS_DIR: '/nonexistent/credentials',
      GOOGLE_API_ROOT_URL: google.origin,
    });
    try {
      provider.reply({
        toolCalls: [{ id: 'call_1', name: 'gmail_search', args: { query: 'is:unread' } }],
      });
      provider.reply({ text: ['Please connect Google first.'] });
      const reply = await postJson(`${sidecar.url}/api/chat/stream`, {
        message: 'Any unread mail?',
        apiKey: 'k-123456',
        model: 'm',
        providerId: 'openai',
      });

      assert.deepEqual(
        reply.events.map((e) => e.type),
        ['oauth_required', 'token'],
        reply.text,
      );
      assert.equal(reply.events[0]!.provider, 'google');
      assert.match(reply.events[0]!.content, /connect Google Suite/);
      assert.match(reply.events[0]!.content, /Integrations/);
      assert.equal(google.calls.length, 0);
      assert.ok(
        JSON.stringify(provider.requests[1]!.body).includes('Google is not connected'),
        'the model is told why',
      );
    } finally {
      await sidecar.close();
      await provider.close();
      await google.close();
    }
  });

  it('with credentials: tool_start and tool_end carry the Calendar call', async () => {
    const provider = await startFakeProvider({ format: 'anthropic' });
    const google = await startFakeGoogle();
    const creds = await google.writeCredentialsDir();
    const sidecar = await startTestApp({
      ANTHROPIC_BASE_URL: provider.origin,
      GOOGLE_MCP_CREDENTIALS_DIR: creds.dir,
      GOOGLE_API_ROOT_URL: google.origin,
    });
    try {
      provider.reply({
        text: ['Checking. '],
        toolCalls: [{ id: 'toolu_1', name: 'calendar_list_events', args: {} }],
      });
      provider.reply({ text: ['You have Standup at 9.'] });
      const reply = await postJson(`${sidecar.url}/api/chat/stream`, {
        message: 'What is next?',
        apiKey: 'k-123456',
        model: 'm',
        providerId: 'claude',
      });

      assert.deepEqual(
        reply.events.map((e) => e.type),
        ['token', 'tool_start', 'tool_end', 'token'],
        reply.text,
      );
      assert.equal(reply.events[2]!.tool, 'calendar_list_events');
      assert.equal(reply.events[2]!.output.events[0].summary, 'Standup');
      assert.equal(answerText(reply.events), 'Checking. You have Standup at 9.');
      assert.ok(
        !sidecar.logger.lines.join('\n').includes('fresh-access-token'),
        'tokens are never logged',
      );
      assert.ok(!sidecar.logger.lines.join('\n').includes('stored-refresh-token'));
    } finally {
      await sidecar.close();
      await provider.close();
      await google.close();
      await creds.remove();
    }
  });
});
