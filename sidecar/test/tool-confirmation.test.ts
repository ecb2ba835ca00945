import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import {
  startFakeGoogle,
  startFakeProvider,
  type CredentialsDir,
  type FakeGoogle,
  type FakeProvider,
  type Turn,
} from 'quenvar-fake-services';
import { answerText, streamChat, type ChatEventLike } from './helpers/chat-client.js';
import { startTestApp, type TestApp } from './helpers/test-app.js';

const SEND = 'POST /gmail/v1/users/me/messages/send';
const CREATE_EVENT = 'POST /calendar/v3/calendars/primary/events';
const isCancelledChat = (line: string) =>
  line.includes('POST /api/chat/stream 200') && line.includes('client closed');
const mail = { to: ['bob@example.com'], subject: 'Hi', body: 'See you.' };
/** The subject of a mail as Gmail's send received it. */
const sentSubject = (body: string) => {
  const raw = Buffer.from(JSON.parse(body).raw as string, 'base64url').toString();
  return /^Subject: (.*)$/m.exec(raw)?.[1]?.trim();
};

describe('tools that change something wait for the user', () => {
  let provider: FakeProvider;
  let google: FakeGoogle;
  let creds: CredentialsDir;
  let sidecar: TestApp;
  let quick: TestApp;

  before(async () => {
    provider = await startFakeProvider();
    google = await startFakeGoogle();
    creds = await google.writeCredentialsDir();
    const env = {
      OPENAI_BASE_URL: `${provider.origin}/v1`,
      GOOGLE_MCP_CREDENTIALS_DIR: creds.dir,
      GOOGLE_API_ROOT_URL: google.origin,
    };
    sidecar = await startTestApp(env);
    quick = await startTestApp({ ...env, QUENVAR_CONFIRM_TIMEOUT_MS: '300' });
  });
  after(async () => {
    await sidecar.close();
    await quick.close();
    await provider.close();
    await google.close();
    await creds.remove();
  });
  beforeEach(() => {
    google.calls.length = 0;
    provider.requests.length = 0;
  });

  const calls = (route: string) => google.callsTo(...(route.split(' ') as [string, string]));

  /** Scripts the model to call the tool and, unless the chat is to be cancelled, to answer after it. */
  function ask(app: TestApp, tool: string, args: Record<string, unknown>, answered = true) {
    provider.reply({ toolCalls: [{ id: 'call_1', name: tool, args }] });
    if (answered) provider.reply({ text: ['Done.'] });
    return (onEvent: (event: ChatEventLike) => void | Promise<void>, signal?: AbortSignal) =>
      streamChat(
        `${app.url}/api/chat/stream`,
        { message: 'Please do it', apiKey: 'k-123456', model: 'm', providerId: 'openai' },
        onEvent,
        signal,
      );
  }

  function answer(app: TestApp, body: unknown) {
    return fetch(`${app.url}/api/chat/confirm`, {
      method: 'POST',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(body),
    });
  }

  /** The tool result the model received in its second request. */
  function toolResultSeen(): unknown {
    const messages = provider.requests[1]!.body.messages as { role: string; content: unknown }[];
    return messages.find((m) => m.role === 'tool')?.content;
  }

  it('gmail_send: nothing reaches Gmail until the user allows it', async () => {
    let confirmId = '';
    const reply = await ask(
      sidecar,
      'gmail_send',
      mail,
    )(async (event) => {
      if (event.type !== 'tool_confirm') return;
      confirmId = event.id;
      await new Promise((resolve) => setTimeout(resolve, 150));
      assert.equal(calls(SEND).length, 0, 'the mail waits for approval');
      const byCallId = await answer(sidecar, { id: event.callId, allow: true });
      assert.equal(byCallId.status, 404, 'only the question id answers the question');
      const allowed = await answer(sidecar, { id: event.id, allow: true });
      assert.equal(allowed.status, 200);
      assert.deepEqual(await allowed.json(), { ok: true });
    });

    assert.deepEqual(
      reply.events.map((e) => e.type),
      ['tool_start', 'tool_confirm', 'tool_end', 'token'],
      reply.text,
    );
    const [start, confirm, end] = reply.events;
    const callId = start!.callId as string;
    assert.match(callId, /^[0-9a-f-]{36}$/, "the call has an id of its own, not the provider's");
    assert.deepEqual(confirm, {
      type: 'tool_confirm',
      id: confirmId,
      callId,
      tool: 'gmail_send',
      input: mail,
    });
    assert.equal(end!.callId, callId);
    assert.deepEqual(end!.output, { messageId: 'm3', threadId: 't3' });
    assert.equal(calls(SEND).length, 1);
    assert.equal(answerText(reply.events), 'Done.');
    assert.equal(
      (await answer(sidecar, { id: confirmId, allow: true })).status,
      404,
      'answered once',
    );
  });

  const declined: [string, Record<string, unknown>, string][] = [
    ['gmail_send', mail, SEND],
    [
      'calendar_create_event',
      { summary: 'Offsite', start: '2030-01-01', end: '2030-01-02' },
      CREATE_EVENT,
    ],
  ];
  for (const [tool, args, route] of declined) {
    it(`${tool}: a denial sends nothing and the model hears "The user declined."`, async () => {
      const reply = await ask(
        sidecar,
        tool,
        args,
      )(async (event) => {
        if (event.type === 'tool_confirm') await answer(sidecar, { id: event.id, allow: false });
      });
      assert.deepEqual(
        reply.events.map((e) => e.type),
        ['tool_start', 'tool_confirm', 'tool_end', 'token'],
        reply.text,
      );
      assert.equal(reply.events[2]!.output, 'The user declined.');
      assert.equal(calls(route).length, 0);
      assert.equal(toolResultSeen(), 'The user declined.');
    });
  }

  it('no answer in time counts as a denial', async () => {
    let confirmId = '';
    const reply = await ask(
      quick,
      'gmail_send',
      mail,
    )((event) => {
      if (event.type === 'tool_confirm') confirmId = event.id;
    });
    assert.equal(reply.events.find((e) => e.type === 'tool_end')?.output, 'The user declined.');
    assert.equal(calls(SEND).length, 0);
    assert.equal(toolResultSeen(), 'The user declined.');
    assert.equal((await answer(quick, { id: confirmId, allow: true })).status, 404, 'too late');
  });

  it('cancelling the chat cancels its question', async () => {
    const abort = new AbortController();
    let confirmId = '';
    await assert.rejects(
      ask(
        sidecar,
        'gmail_send',
        mail,
        false,
      )((event) => {
        if (event.type !== 'tool_confirm') return;
        confirmId = event.id;
        abort.abort();
      }, abort.signal),
      { name: 'AbortError' },
    );
    // Once the sidecar has seen the connection close, the question is gone.
    for (let i = 0; !sidecar.logger.lines.some(isCancelledChat); i++) {
      assert.ok(i < 100, 'the sidecar noticed the closed connection');
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    assert.equal((await answer(sidecar, { id: confirmId, allow: true })).status, 404);
    await new Promise((resolve) => setTimeout(resolve, 100));
    assert.equal(calls(SEND).length, 0);
    assert.equal(provider.requests.length, 1, 'the model is not asked again');
  });

  // Self-hosted OpenAI-compatible servers may give every call the same id.
  const second = { ...mail, subject: 'Second' };
  const reusedIds: [string, Turn[]][] = [
    [
      'a later step',
      [
        { toolCalls: [{ id: 'call_1', name: 'gmail_send', args: mail }] },
        { toolCalls: [{ id: 'call_1', name: 'gmail_send', args: second }] },
      ],
    ],
    [
      'the same reply',
      [
        {
          toolCalls: [
            { id: 'call_1', name: 'gmail_send', args: mail },
            { id: 'call_1', name: 'gmail_send', args: second },
          ],
        },
      ],
    ],
  ];
  for (const [where, turns] of reusedIds) {
    it(`one "Allow" releases one call when ${where} reuses the provider's call id`, async () => {
      for (const turn of turns) provider.reply(turn);
      provider.reply({ text: ['Done.'] });
      const confirms: ChatEventLike[] = [];
      const reply = await streamChat(
        `${quick.url}/api/chat/stream`,
        { message: 'Send both', apiKey: 'k-123456', model: 'm', providerId: 'openai' },
        async (event) => {
          if (event.type !== 'tool_confirm') return;
          confirms.push(event);
          // Only the first question is answered; the second is left to time out.
          if (confirms.length === 1) {
            assert.equal((await answer(quick, { id: event.id, allow: true })).status, 200);
          }
        },
      );

      assert.equal(confirms.length, 2, reply.text);
      assert.notEqual(confirms[0]!.id, confirms[1]!.id);
      const sent = calls(SEND).map((call) => sentSubject(call.body));
      assert.deepEqual(sent, ['Hi'], 'only the allowed mail is sent');
      const ends = reply.events.filter((e) => e.type === 'tool_end');
      const endOf = (confirm: ChatEventLike) => ends.find((e) => e.callId === confirm.callId);
      assert.deepEqual(endOf(confirms[0]!)?.output, { messageId: 'm3', threadId: 't3' });
      assert.equal(endOf(confirms[1]!)?.output, 'The user declined.');
      assert.equal((await answer(quick, { id: confirms[0]!.id, allow: true })).status, 404);
    });
  }

  it('the answer endpoint refuses what is not an answer', async () => {
    const cases: [unknown, number][] = [
      [{ id: 'x' }, 400],
      [{ id: 'x', allow: 'yes' }, 400],
      [{ id: 'no-such-question', allow: true }, 404],
    ];
    for (const [body, status] of cases) {
      assert.equal((await answer(sidecar, body)).status, status, JSON.stringify(body));
    }
  });
});
