import { applyStreamEvent, dropPendingConfirmations, type StreamState } from './streamEvents';

const start: StreamState = { response: '', error: null, toolActivities: [] };

function run(events: unknown[], state: StreamState = start): StreamState {
  return events.reduce<StreamState>(
    (current, event, i) => applyStreamEvent(current, event, 100 + i),
    state,
  );
}

const summary = (state: StreamState) =>
  state.toolActivities.map(({ name, status, output, error, startedAt, endedAt }) => ({
    name,
    status,
    output,
    error,
    startedAt,
    endedAt,
  }));

describe('applyStreamEvent', () => {
  it('appends tokens and ignores empty ones and unknown events', () => {
    const state = run([
      { type: 'token', content: 'Hel' },
      { type: 'token' },
      { type: 'token', content: '' },
      { type: 'ping' },
      null,
      { type: 'token', content: 'lo' },
    ]);
    expect(state).toEqual({ ...start, response: 'Hello' });
  });

  it('completes the later of two running calls of the same tool', () => {
    const state = run([
      { type: 'tool_start', tool: 'search', input: { q: 'a' } },
      { type: 'tool_start', tool: 'search', input: { q: 'b' } },
      { type: 'tool_end', tool: 'search', output: 'found' },
    ]);
    expect(summary(state)).toEqual([
      {
        name: 'search',
        status: 'in_progress',
        output: null,
        error: null,
        startedAt: 100,
        endedAt: null,
      },
      {
        name: 'search',
        status: 'complete',
        output: 'found',
        error: null,
        startedAt: 101,
        endedAt: 102,
      },
    ]);
    expect(state.toolActivities[1].input).toEqual({ q: 'b' });
    expect(state.toolActivities[0].id).toMatch(/^act_100_[0-9a-z]+$/);
  });

  it('names tools by tool, then provider, and adds a finished call for an unmatched end', () => {
    const state = run([
      { type: 'tool_start', provider: 'gmail' },
      { type: 'tool_end', tool: 'calendar' },
      { type: 'tool_start' },
    ]);
    expect(summary(state)).toEqual([
      {
        name: 'gmail',
        status: 'in_progress',
        output: null,
        error: null,
        startedAt: 100,
        endedAt: null,
      },
      {
        name: 'calendar',
        status: 'complete',
        output: null,
        error: null,
        startedAt: 101,
        endedAt: 101,
      },
      {
        name: 'unknown_tool',
        status: 'in_progress',
        output: null,
        error: null,
        startedAt: 102,
        endedAt: null,
      },
    ]);
  });

  it('shows "oauth_required" as a failed activity', () => {
    const state = run([
      { type: 'oauth_required', provider: 'google' },
      { type: 'oauth_required', content: 'Connect Google' },
    ]);
    expect(summary(state).map(({ name, status, error }) => [name, status, error])).toEqual([
      ['google', 'error', 'OAuth is required'],
      ['oauth', 'error', 'Connect Google'],
    ]);
  });

  it.each([
    ['with a running tool, fails the last running one', true],
    ['without a running tool, sets the panel error', false],
  ])('"error" %s', (_name, toolRunning) => {
    const before = toolRunning
      ? [
          { type: 'tool_start', tool: 'a' },
          { type: 'tool_start', tool: 'b' },
          { type: 'tool_end', tool: 'b' },
        ]
      : [];
    const state = run([
      ...before,
      { type: 'error', content: 'boom' },
      { type: 'token', content: 'still here' },
    ]);
    expect(state.response).toBe('still here');
    if (toolRunning) {
      expect(state.error).toBeNull();
      expect(summary(state)[0]).toMatchObject({
        name: 'a',
        status: 'error',
        error: 'boom',
        endedAt: 103,
      });
      expect(summary(state)[1].status).toBe('complete');
    } else {
      expect(state.error).toBe('boom');
    }
  });

  it('prefers the error field and falls back to a fixed message', () => {
    expect(run([{ type: 'error', error: 'e', content: 'c' }]).error).toBe('e');
    expect(run([{ type: 'error' }]).error).toBe('An error occurred');
  });
});

describe('tool_confirm', () => {
  const asks = (state: StreamState) =>
    state.toolActivities.map((a) => [a.name, a.status, a.confirmation ?? null]);
  const confirm = (id: string, tool = 'gmail_send', input?: unknown) => ({
    type: 'tool_confirm',
    id,
    tool,
    input,
  });

  it('asks on the call it follows, first come first asked, and takes its input', () => {
    const state = run([
      { type: 'tool_start', tool: 'gmail_send' },
      { type: 'tool_start', tool: 'gmail_send', input: { to: 'b' } },
      confirm('c1', 'gmail_send', { to: 'a' }),
      confirm('c2', 'gmail_send', { to: 'ignored' }),
      { type: 'tool_confirm', tool: 'gmail_send' },
    ]);
    expect(asks(state)).toEqual([
      ['gmail_send', 'in_progress', { id: 'c1', answer: null }],
      ['gmail_send', 'in_progress', { id: 'c2', answer: null }],
    ]);
    expect(state.toolActivities.map((a) => a.input)).toEqual([{ to: 'a' }, { to: 'b' }]);
  });

  it('shows a question whose start was not seen as a running call', () => {
    const state = run([confirm('c1', 'calendar_create_event', { title: 'x' })]);
    expect(asks(state)).toEqual([
      ['calendar_create_event', 'in_progress', { id: 'c1', answer: null }],
    ]);
    expect(state.toolActivities[0].input).toEqual({ title: 'x' });
  });

  it('ends an answered call before one still waiting, and drops the buttons of one that timed out', () => {
    const asked = run([
      { type: 'tool_start', tool: 'gmail_send' },
      confirm('c1'),
      { type: 'tool_start', tool: 'gmail_send' },
      confirm('c2'),
    ]);
    const answered = {
      ...asked,
      toolActivities: asked.toolActivities.map((a, i) =>
        i === 0 ? { ...a, confirmation: { id: 'c1', answer: 'denied' as const } } : a,
      ),
    };
    const first = applyStreamEvent(
      answered,
      { type: 'tool_end', tool: 'gmail_send', output: 'The user declined.' },
      200,
    );
    expect(asks(first)).toEqual([
      ['gmail_send', 'complete', { id: 'c1', answer: 'denied' }],
      ['gmail_send', 'in_progress', { id: 'c2', answer: null }],
    ]);
    const second = applyStreamEvent(first, { type: 'tool_end', tool: 'gmail_send' }, 201);
    expect(asks(second)[1]).toEqual(['gmail_send', 'complete', null]);
    expect(second.toolActivities[1]).not.toHaveProperty('confirmation');
  });

  it('drops only unanswered questions when the request stops', () => {
    const state = run([
      { type: 'tool_start', tool: 'a' },
      confirm('c1', 'a'),
      { type: 'tool_start', tool: 'b' },
    ]);
    expect(dropPendingConfirmations(state.toolActivities)[0]).not.toHaveProperty('confirmation');
    const none = run([{ type: 'tool_start', tool: 'b' }]).toolActivities;
    expect(dropPendingConfirmations(none)).toBe(none);
  });
});
