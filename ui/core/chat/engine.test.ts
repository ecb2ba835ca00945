// @vitest-environment jsdom
import { getConversation, loadChatHistory, saveChatHistory } from '../conversations/history';
import { sampleConversation } from '../conversations/testing';
import type { Mock } from 'vitest';

import { installFakeHost, removeFakeHost, type FakeHost, type InvokeFn } from '../hostTesting';
import { forgetSidecarToken } from '../sidecar';
import { SIDECAR_STATUS_EVENT } from '../sidecarStatus';
import { createCompletionEngine, type CompletionEngine } from './engine';
import { fakeAgentServer, type FakeAgentServer } from './testing';

let sidecar: FakeAgentServer;
let invoke: Mock<InvokeFn>;
let host: FakeHost;
let sidecarStatus: unknown;
let clock: number;
let engine: CompletionEngine;

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

/** The host's news of its sidecar: the status it answers from now on, announced. */
function sidecarIs(status: Record<string, unknown>) {
  sidecarStatus = status;
  host.announce(SIDECAR_STATUS_EVENT, status);
}

const noAnswer = (cause: string) =>
  `Quenvar's assistant did not answer on 127.0.0.1:9999 (${cause}). It restarts by itself ` +
  'when it stops: ask again in a moment. If this keeps happening, quit and start Quenvar again.';

beforeEach(() => {
  localStorage.clear();
  forgetSidecarToken();
  sidecar = fakeAgentServer();
  sidecarStatus = undefined;
  invoke = vi.fn<InvokeFn>(async (command) => {
    if (command === 'get_sidecar_status') return sidecarStatus;
    return command === 'get_optimized_file_context' ? ['ctx'] : undefined;
  });
  host = installFakeHost(invoke);
  clock = 1741064767089;
  engine = createCompletionEngine({
    serverUrl: 'http://127.0.0.1:9999',
    fetch: sidecar.fetch as typeof fetch,
    now: () => clock++,
  });
  for (const level of ['log', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation(() => {});
  }
});
afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
});

/** Submits and lets the request reach the sidecar; `done` settles when the submit ends. */
async function ask(text?: string) {
  const done = engine.submit(text);
  await tick();
  return { done };
}

const commands = () => invoke.mock.calls.map((call) => call[0]);

describe('submit', () => {
  it('streams an answer, stores the turn, exports it and links the files', async () => {
    engine.setInput('What is on today?\nThanks');
    const { done } = await ask();
    expect(engine.getState()).toMatchObject({ isLoading: true, response: '' });
    expect(sidecar.requests[0].url).toBe('http://127.0.0.1:9999/api/chat/stream');
    expect(sidecar.requests[0].init.headers).toEqual({ 'Content-Type': 'application/json' });
    expect(sidecar.requests[0].body).toEqual({
      message: 'What is on today?\nThanks',
      model: 'gpt-4o-mini',
      providerId: 'openai',
      fileContext: ['ctx'],
    });

    sidecar.send([
      { type: 'token', content: 'Two ' },
      { type: 'tool_start', callId: 'call-1', tool: 'calendar' },
      { type: 'tool_end', callId: 'call-1', tool: 'calendar', output: { events: 2 } },
      { type: 'token', content: 'meetings.' },
    ]);
    await tick();
    expect(engine.getState().response).toBe('Two meetings.');
    sidecar.end();
    await done;

    const state = engine.getState();
    expect(state).toMatchObject({
      isLoading: false,
      input: '',
      error: null,
      response: 'Two meetings.',
    });
    expect(state.toolActivities.map((a) => [a.name, a.status])).toEqual([['calendar', 'complete']]);
    const [stored] = loadChatHistory();
    expect(stored.id).toMatch(/^conv_\d+_[0-9a-z]{1,9}$/);
    expect(stored.title).toBe('What is on today? Thanks');
    expect(stored.messages.map((m) => [m.role, m.content, m.timestamp - stored.createdAt])).toEqual(
      [
        ['user', 'What is on today?\nThanks', 0],
        ['assistant', 'Two meetings.', 1],
      ],
    );
    expect(stored.messages[0].id).toBe(`msg_${stored.createdAt}_user`);
    expect(state.currentConversationId).toBe(stored.id);
    expect(state.conversationHistory).toEqual(stored.messages);
    await tick();
    expect(commands()).toEqual([
      'get_optimized_file_context',
      'get_sidecar_token',
      'get_sidecar_status',
      'get_sidecar_proof_key',
      'write_conversation_to_file',
      'link_enabled_files_to_conversation',
    ]);
    expect(invoke).toHaveBeenCalledWith('link_enabled_files_to_conversation', {
      conversationId: stored.id,
    });
  });

  it("stores the provider's usage with the answer; a malformed usage event counts nothing", async () => {
    const { done } = await ask('How much?');
    sidecar.send([
      { type: 'token', content: 'This much.' },
      { type: 'usage', providerId: 'openai', model: 'gpt-4o-mini', inputTokens: 'many' },
      {
        type: 'usage',
        providerId: 'openai',
        model: 'gpt-4o-mini',
        inputTokens: 1200,
        outputTokens: 34,
        cachedTokens: 1000,
      },
    ]);
    sidecar.end();
    await done;
    const answer = loadChatHistory()[0].messages[1];
    expect(answer.usage).toEqual({
      providerId: 'openai',
      model: 'gpt-4o-mini',
      inputTokens: 1200,
      outputTokens: 34,
      cachedTokens: 1000,
    });
    expect(engine.getState().response).toBe('This much.');
  });

  it('extends the current conversation, keeping its title and creation time', async () => {
    saveChatHistory([sampleConversation('conv_1', 500)]);
    engine.loadConversation(sampleConversation('conv_1', 500));
    const { done } = await ask('Follow-up');
    sidecar.send([{ type: 'token', content: 'More' }]);
    sidecar.end();
    await done;
    const stored = getConversation('conv_1');
    expect(stored).toMatchObject({ title: 'Title conv_1', createdAt: 500 });
    expect(stored?.messages.map((m) => m.content)).toEqual(['Q', 'A', 'Follow-up', 'More']);
    expect(loadChatHistory()).toHaveLength(1);
  });

  it('gives a conversation deleted meanwhile the question title and a new creation time', async () => {
    engine.loadConversation(sampleConversation('conv_gone', 500));
    const { done } = await ask('Still there?');
    sidecar.send([{ type: 'token', content: 'Yes' }]);
    sidecar.end();
    await done;
    const stored = getConversation('conv_gone');
    expect(stored?.title).toBe('Still there?');
    expect(stored?.createdAt).toBeGreaterThan(500);
    expect(stored?.messages).toHaveLength(4);
  });

  it('sends nothing for a blank question', async () => {
    engine.setInput('   ');
    await engine.submit();
    await engine.submit(' \n');
    expect(sidecar.fetch).not.toHaveBeenCalled();
    expect(engine.getState().input).toBe('   ');
  });

  it('stores nothing for an answer of tool events only, and keeps the question', async () => {
    const { done } = await ask('Check my mail');
    sidecar.send([
      { type: 'tool_start', callId: 'call-1', tool: 'gmail' },
      { type: 'error', callId: 'call-1', tool: 'gmail', error: 'Token expired' },
    ]);
    sidecar.end();
    await done;
    expect(engine.getState()).toMatchObject({
      input: 'Check my mail',
      isLoading: false,
      error: null,
    });
    expect(engine.getState().toolActivities[0]).toMatchObject({
      status: 'error',
      error: 'Token expired',
    });
    expect(loadChatHistory()).toEqual([]);
    expect(commands()).not.toContain('link_enabled_files_to_conversation');
  });

  it('sends the optimized context even when it is empty, else the file summaries', async () => {
    invoke.mockImplementation(async (command) => {
      if (command === 'get_optimized_file_context') throw 'Failed to read index';
      return [{ id: 'f', name: 'a.md', content: 'text', is_context_enabled: true, summary: '' }];
    });
    const { done } = await ask('q');
    expect(sidecar.requests[0].body.fileContext).toEqual(['File a.md: text...']);
    sidecar.end();
    await done;

    invoke.mockResolvedValue([]);
    const { done: again } = await ask('q');
    expect(sidecar.requests[1].body.fileContext).toEqual([]);
    sidecar.end();
    await again;
  });
});

describe('follow-ups and images', () => {
  it('sends a reopened conversation as history and the images, and stores what was attached', async () => {
    saveChatHistory([sampleConversation('conv_1', 500)]);
    engine.loadConversation(getConversation('conv_1')!);
    await engine.addFile(new File(['png!'], 'cat.png', { type: 'image/png' }));
    const { done } = await ask('And this one?');
    expect(sidecar.requests[0].body).toMatchObject({
      message: 'And this one?',
      history: [
        { role: 'user', content: 'Q' },
        { role: 'assistant', content: 'A' },
      ],
      attachments: [{ name: 'cat.png', type: 'image/png', base64: btoa('png!') }],
    });
    sidecar.send([{ type: 'token', content: 'A cat.' }]);
    sidecar.end();
    await done;

    const asked = getConversation('conv_1')!.messages[2];
    expect(asked.attachments).toEqual([{ name: 'cat.png', type: 'image/png', size: 4 }]);
    expect(getConversation('conv_1')!.messages[3]).not.toHaveProperty('attachments');
    expect(engine.getState().attachedFiles).toEqual([]);

    // The next question carries the stored turn, and no images again.
    const { done: next } = await ask('Thanks');
    expect(sidecar.requests[1].body.history).toHaveLength(4);
    expect(sidecar.requests[1].body).not.toHaveProperty('attachments');
    sidecar.end();
    await next;
  });

  it('refuses an image over 20 MB when it is attached, saying why', async () => {
    const big = new File(['x'], 'huge.jpg', { type: 'image/jpeg' });
    Object.defineProperty(big, 'size', { value: 20 * 1024 * 1024 + 1 });
    const limit = new File(['x'], 'fits.jpg', { type: 'image/jpeg' });
    Object.defineProperty(limit, 'size', { value: 20 * 1024 * 1024 });
    await engine.addFile(big);
    await engine.addFile(limit);
    expect(engine.getState().attachedFiles.map((f) => f.name)).toEqual(['fits.jpg']);
    expect(engine.getState().error).toBe(
      'huge.jpg is too large to attach: images can be up to 20 MB.',
    );
  });
});

describe('the access token', () => {
  it('goes with every request when the host has one', async () => {
    invoke.mockImplementation(async (command) =>
      command === 'get_sidecar_token' ? 's3cret' : ['ctx'],
    );
    const { done } = await ask('q');
    expect(sidecar.requests[0].init.headers).toEqual({
      'Content-Type': 'application/json',
      'X-Quenvar-Token': 's3cret',
    });
    sidecar.send([
      { type: 'tool_start', callId: 'call-1', tool: 'gmail_send' },
      { type: 'tool_confirm', id: 'c1', callId: 'call-1', tool: 'gmail_send' },
    ]);
    await tick();
    await engine.answerToolConfirmation(engine.getState().toolActivities[0].id, false);
    expect(sidecar.confirms[0].init.headers).toMatchObject({ 'X-Quenvar-Token': 's3cret' });
    sidecar.end();
    await done;
    expect(commands().filter((c) => c === 'get_sidecar_token')).toHaveLength(1);
  });

  it('is left out when the host has no such command', async () => {
    invoke.mockImplementation(async (command) => {
      if (command === 'get_sidecar_token') throw 'Unknown command: get_sidecar_token';
      return [];
    });
    const { done } = await ask('q');
    expect(sidecar.requests[0].init.headers).toEqual({ 'Content-Type': 'application/json' });
    sidecar.end();
    await done;
  });
});

describe('tool confirmation', () => {
  async function askPermission() {
    const asked = await ask('Mail Bob');
    sidecar.send([
      {
        type: 'tool_start',
        callId: 'call-1',
        tool: 'gmail_send',
        input: { to: ['bob@example.com'] },
      },
      {
        type: 'tool_confirm',
        id: 'uuid-1',
        callId: 'call-1',
        tool: 'gmail_send',
        input: { to: ['bob@example.com'] },
      },
    ]);
    await tick();
    return { ...asked, activity: engine.getState().toolActivities[0] };
  }
  const question = () => engine.getState().toolActivities[0].confirmation;

  /** A reply to the next answer that the test gives when it likes. */
  function heldReply() {
    let give!: (reply: Response | Promise<Response>) => void;
    sidecar.confirmReply = () => new Promise<Response>((resolve) => (give = resolve));
    return (reply: Response | Promise<Response>) => give(reply);
  }

  it('posts the answer once, shows it once the agent took it, and keeps it when the call ends', async () => {
    const { done, activity } = await askPermission();
    expect(activity.confirmation).toEqual({ id: 'uuid-1', answer: null });

    const reply = heldReply();
    const sent = engine.answerToolConfirmation(activity.id, true);
    await tick();
    expect(question()).toEqual({ id: 'uuid-1', answer: null, sending: 'allowed' });
    await engine.answerToolConfirmation(activity.id, false);
    reply(Response.json({ ok: true }));
    await sent;
    expect(question()).toEqual({ id: 'uuid-1', answer: 'allowed' });
    await engine.answerToolConfirmation(activity.id, false);
    expect(sidecar.confirms.map((c) => [c.url, c.init.method, c.body])).toEqual([
      ['http://127.0.0.1:9999/api/chat/confirm', 'POST', { id: 'uuid-1', allow: true }],
    ]);

    sidecar.send([{ type: 'tool_end', callId: 'call-1', tool: 'gmail_send', output: 'Sent' }]);
    sidecar.end();
    await done;
    expect(engine.getState().toolActivities[0]).toMatchObject({
      status: 'complete',
      output: 'Sent',
      confirmation: { id: 'uuid-1', answer: 'allowed' },
    });
  });

  it.each([
    [
      'a 404',
      () =>
        Response.json({ error: 'No tool call is waiting for this confirmation' }, { status: 404 }),
      'No tool call is waiting for this confirmation (HTTP 404)',
    ],
    [
      'a network error',
      () => Promise.reject(new TypeError('network error')),
      'the assistant could not be reached (network error)',
    ],
  ])(
    'keeps the question open after %s, with the reason, to be answered again',
    async (_name, refused, reason) => {
      const { done, activity } = await askPermission();
      sidecar.confirmReply = refused;
      await engine.answerToolConfirmation(activity.id, true);
      expect(question()).toEqual({ id: 'uuid-1', answer: null, undelivered: reason });
      expect(console.warn).toHaveBeenCalledWith(
        '[ui] The answer to a tool call did not reach the sidecar:',
        reason,
      );

      sidecar.confirmReply = () => Response.json({ ok: true });
      await engine.answerToolConfirmation(activity.id, false);
      expect(question()).toEqual({ id: 'uuid-1', answer: 'denied' });
      expect(sidecar.confirms.map((c) => c.body)).toEqual([
        { id: 'uuid-1', allow: true },
        { id: 'uuid-1', allow: false },
      ]);
      sidecar.end();
      await done;
    },
  );

  it.each([
    ['taken', () => Response.json({ ok: true }), { id: 'uuid-1', answer: 'allowed' }],
    ['refused', () => Response.json({ error: 'gone' }, { status: 404 }), undefined],
  ])('settles an answer %s after its call ended', async (_name, refused, expected) => {
    const { done, activity } = await askPermission();
    const reply = heldReply();
    const sent = engine.answerToolConfirmation(activity.id, true);
    sidecar.send([{ type: 'tool_end', callId: 'call-1', tool: 'gmail_send', output: 'Sent' }]);
    await tick();
    expect(question()).toEqual({ id: 'uuid-1', answer: null, sending: 'allowed' });
    reply(refused());
    await sent;
    expect(question()).toEqual(expected);
    sidecar.end();
    await done;
  });

  it.each([
    ['cancelled', () => engine.cancel()],
    ['ended', () => sidecar.end()],
  ])('drops a question nobody answered when the request is %s', async (_name, stop) => {
    const { done } = await askPermission();
    stop();
    await done;
    expect(engine.getState().toolActivities[0]).not.toHaveProperty('confirmation');
    expect(engine.getState().toolActivities[0].status).toBe('in_progress');
  });
});

describe('failures', () => {
  const streamFailingWith = (error: Error) =>
    new ReadableStream<Uint8Array>({ start: (controller) => controller.error(error) });

  it.each([
    [
      'a bad status',
      async () => new Response('x', { status: 502, statusText: 'Bad Gateway' }),
      'Sidecar error: 502 Bad Gateway',
    ],
    [
      'a failure without a message',
      async () => new Response(streamFailingWith(new Error(''))),
      'An error occurred',
    ],
  ])('shows %s as the panel error and stores nothing', async (_name, reply, message) => {
    sidecar.fetch.mockImplementationOnce(reply);
    await engine.submit('q');
    expect(engine.getState()).toMatchObject({ error: message, isLoading: false, input: 'q' });
    expect(console.error).toHaveBeenCalledWith('[ui] Sidecar stream error:', expect.anything());
    expect(loadChatHistory()).toEqual([]);
  });

  it("takes a refusal for another program's, and logs the reason it gave", async () => {
    sidecar.fetch.mockImplementationOnce(async () =>
      Response.json(
        { error: 'Missing or wrong access token' },
        { status: 403, statusText: 'Forbidden' },
      ),
    );
    await engine.submit('q');
    expect(engine.getState().error).toBe(
      "Another program answers on 127.0.0.1:9999 instead of Quenvar's assistant, and refused " +
        "the question. Quit that program (Quenvar's log names it) and start Quenvar again.",
    );
    expect(console.error).toHaveBeenCalledWith(
      '[ui] Sidecar refused the request:',
      'Missing or wrong access token',
    );
  });

  it.each([
    ['after part of the answer', ['partial']],
    ['before any text', []],
  ])(
    'keeps what arrived when the stream breaks %s, and does not ask again',
    async (_when, tokens) => {
      const { done } = await ask('q');
      sidecar.send(tokens.map((content) => ({ type: 'token', content })));
      await tick();
      sidecar.drop();
      sidecarIs({ state: 'preparing', restarting: true });
      sidecarIs({ state: 'ready' });
      await done;
      await tick();
      expect(engine.getState()).toMatchObject({
        response: tokens.join(''),
        error: noAnswer('network error'),
        isLoading: false,
      });
      expect(sidecar.fetch).toHaveBeenCalledTimes(1);
      expect(loadChatHistory()).toEqual([]);
    },
  );
});

describe('a sidecar that gives no reply', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  const wait = (ms = 0) => vi.advanceTimersByTimeAsync(ms);
  const noReply = (text = 'Load failed') =>
    sidecar.fetch.mockRejectedValueOnce(new TypeError(text));
  const restarting = { state: 'preparing', step: 'Starting the assistant', restarting: true };

  it.each([
    ['the host reported the stop first', null],
    ['the host reports it just in time', 2999],
  ])(
    'sends the question again once the restarted sidecar is ready (%s), and streams the answer',
    async (_when, reportAfter) => {
      sidecar.fetch.mockImplementationOnce(async () => {
        if (reportAfter === null) sidecarIs(restarting);
        throw new TypeError('Load failed');
      });
      const done = engine.submit('Still there?');
      if (reportAfter !== null) {
        await wait(reportAfter);
        sidecarIs(restarting);
      }
      await wait(60_000);
      expect(sidecar.fetch).toHaveBeenCalledTimes(1);
      expect(engine.getState()).toMatchObject({ isLoading: true, error: null });

      sidecarIs({ state: 'ready' });
      await wait();
      expect(sidecar.fetch).toHaveBeenCalledTimes(2);
      expect(sidecar.fetch.mock.calls[1]).toEqual(sidecar.fetch.mock.calls[0]);
      sidecar.send([{ type: 'token', content: 'Yes.' }]);
      sidecar.end();
      await done;
      expect(engine.getState()).toMatchObject({ isLoading: false, error: null, response: 'Yes.' });
      expect(loadChatHistory()[0].messages.map((m) => m.content)).toEqual(['Still there?', 'Yes.']);
    },
  );

  it('says what to do when the sidecar stays ready, and does not ask again later', async () => {
    noReply();
    const done = engine.submit('q');
    await wait(2999);
    expect(engine.getState()).toMatchObject({ isLoading: true, error: null });
    await wait(1);
    await done;
    expect(engine.getState()).toMatchObject({
      isLoading: false,
      error: noAnswer('Load failed'),
      input: 'q',
    });
    sidecarIs(restarting);
    sidecarIs({ state: 'ready' });
    await wait(60_000);
    expect(sidecar.fetch).toHaveBeenCalledTimes(1);
  });

  it('asks again only once: a second request without a reply says what to do', async () => {
    noReply();
    noReply('Could not connect to the server.');
    const done = engine.submit('q');
    await wait();
    sidecarIs(restarting);
    sidecarIs({ state: 'ready' });
    await done;
    expect(engine.getState().error).toBe(noAnswer('Could not connect to the server.'));
    expect(sidecar.fetch).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['at once', [] as Record<string, unknown>[]],
    ['after trying to restart it', [restarting]],
  ])('shows why when the host finds it cannot run it again %s', async (_when, before) => {
    noReply();
    const done = engine.submit('q');
    await wait();
    for (const status of before) sidecarIs(status);
    sidecarIs({ state: 'unavailable', message: 'The assistant needs Node.js 20 or later.' });
    await done;
    expect(engine.getState()).toMatchObject({
      isLoading: false,
      error: 'The assistant needs Node.js 20 or later.',
    });
    expect(sidecar.fetch).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['while it watches for a stop', [] as Record<string, unknown>[]],
    ['while the sidecar restarts', [restarting]],
  ])('takes a cancel %s quietly', async (_when, statuses) => {
    noReply();
    const done = engine.submit('q');
    await wait(1000);
    for (const status of statuses) sidecarIs(status);
    engine.cancel();
    await done;
    sidecarIs({ state: 'ready' });
    await wait(60_000);
    expect(engine.getState()).toMatchObject({ isLoading: false, error: null });
    expect(sidecar.fetch).toHaveBeenCalledTimes(1);
    expect(console.error).not.toHaveBeenCalledWith('[ui] Sidecar stream error:', expect.anything());
  });
});

describe('aborts', () => {
  it('never lets an aborted request change a newer one', async () => {
    const { done: first } = await ask('first');
    sidecar.send([{ type: 'token', content: 'old ' }], 0);
    await tick();
    const { done: second } = await ask('second');
    await first;
    expect(engine.getState()).toMatchObject({ isLoading: true, error: null, response: '' });

    sidecar.send([{ type: 'token', content: 'new' }], 1);
    sidecar.end(1);
    await second;
    expect(engine.getState()).toMatchObject({ isLoading: false, error: null, response: 'new' });
    expect(loadChatHistory().map((c) => c.messages[0].content)).toEqual(['second']);
    expect(console.error).not.toHaveBeenCalledWith('[ui] Sidecar stream error:', expect.anything());
  });

  it('leaves a reset panel alone, even when the reset comes during the file context load', async () => {
    let release = () => {};
    invoke.mockImplementationOnce(() => new Promise((resolve) => (release = () => resolve([]))));
    const done = engine.submit('q');
    engine.reset();
    release();
    await done;
    expect(sidecar.fetch).not.toHaveBeenCalled();
    expect(engine.getState()).toMatchObject({
      isLoading: false,
      error: null,
      input: '',
      response: '',
    });
  });

  it('cancel stops the stream quietly and stores nothing', async () => {
    const { done } = await ask('q');
    sidecar.send([{ type: 'token', content: 'par' }]);
    await tick();
    engine.cancel();
    await done;
    expect(console.log).toHaveBeenCalledWith('[ui] Aborting sidecar stream');
    expect(engine.getState()).toMatchObject({ isLoading: false, error: null, response: 'par' });
    expect(loadChatHistory()).toEqual([]);
  });
});

describe('conversation switches', () => {
  it('stores a running answer into the conversation it was asked in, without touching the panel', async () => {
    const { done } = await ask('asked in a new conversation');
    sidecar.send([{ type: 'token', content: 'answer' }]);
    await tick();
    engine.loadConversation(sampleConversation('conv_other'));
    engine.setInput('typing here');
    sidecar.send([{ type: 'token', content: ' more' }]);
    sidecar.end();
    await done;

    expect(engine.getState()).toMatchObject({
      currentConversationId: 'conv_other',
      input: 'typing here',
      response: '',
      isLoading: false,
    });
    const [stored] = loadChatHistory();
    expect(stored.id).not.toBe('conv_other');
    expect(stored.messages.map((m) => m.content)).toEqual([
      'asked in a new conversation',
      'answer more',
    ]);
  });

  it('keeps an answer streamed while its conversation was opened again in the next turn', async () => {
    saveChatHistory([sampleConversation('conv_1', 500)]);
    engine.loadConversation(getConversation('conv_1')!);
    const { done } = await ask('second');
    sidecar.send([{ type: 'token', content: 'answer two' }]);
    await tick();
    // Opened again from the list while the answer still streams: the list
    // does not hold the running turn yet.
    engine.loadConversation(getConversation('conv_1')!);
    sidecar.end();
    await done;
    expect(engine.getState().conversationHistory).toHaveLength(4);

    const { done: third } = await ask('third');
    sidecar.send([{ type: 'token', content: 'answer three' }]);
    sidecar.end();
    await third;
    expect(getConversation('conv_1')?.messages.map((m) => m.content)).toEqual([
      'Q',
      'A',
      'second',
      'answer two',
      'third',
      'answer three',
    ]);
    expect(engine.getState().conversationHistory).toEqual(getConversation('conv_1')?.messages);
  });

  it('starts a new conversation only when the current one is deleted', () => {
    engine.loadConversation(sampleConversation('conv_1'));
    engine.forgetConversation('conv_2');
    expect(engine.getState().currentConversationId).toBe('conv_1');
    engine.forgetConversation('conv_1');
    expect(engine.getState()).toMatchObject({
      currentConversationId: null,
      conversationHistory: [],
    });
  });
});

describe('isOpenAIKeyAvailable', () => {
  it.each([
    [null, false],
    [{ openAiApiKey: 'sk', selectedProvider: 'claude' }, true],
    [{ selectedProvider: 'openai', apiKey: 'sk' }, true],
    [{ selectedProvider: 'grok', apiKey: 'xai', isOpenAiApiKeySubmitted: true }, false],
  ])('%j → %s', (settings, available) => {
    if (settings) localStorage.setItem('settings', JSON.stringify(settings));
    expect(engine.isOpenAIKeyAvailable()).toBe(available);
  });
});

describe('attachments', () => {
  it('encodes files without the data-URL prefix and keeps ids distinct', async () => {
    clock = 5;
    engine = createCompletionEngine({ now: () => clock });
    await engine.addFile(new File(['hi'], 'a.png', { type: 'image/png' }));
    await engine.addFile(new File(['yo'], 'b.png', { type: 'image/png' }));
    const files = engine.getState().attachedFiles;
    expect(files).toEqual([
      { id: '5', name: 'a.png', type: 'image/png', base64: btoa('hi'), size: 2 },
      { id: '6', name: 'b.png', type: 'image/png', base64: btoa('yo'), size: 2 },
    ]);
    engine.removeFile('5');
    expect(engine.getState().attachedFiles.map((f) => f.name)).toEqual(['b.png']);
  });
});
