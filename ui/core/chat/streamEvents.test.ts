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

  it('ends the call its id names, not the latest of the same tool', () => {
    const state = run([
      { type: 'tool_start', callId: 'a', tool: 'search', input: { q: 'a' } },
      { type: 'tool_start', callId: 'b', tool: 'search', input: { q: 'b' } },
      { type: 'tool_end', callId: 'a', tool: 'search', output: 'found' },
    ]);
    expect(summary(state)).toEqual([
      {
        name: 'search',
        status: 'complete',
        output: 'found',
        error: null,
        startedAt: 100,
        endedAt: 102,
      },
      {
        name: 'search',
        status: 'in_progress',
        output: null,
        error: null,
        startedAt: 101,
        endedAt: null,
      },
    ]);
    expect(state.toolActivities.map((a) => [a.callId, a.input])).toEqual([
      ['a', { q: 'a' }],
      ['b', { q: 'b' }],
    ]);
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

  it('"error" of a call fails that call; without a call it is the answer\'s error', () => {
    const state = run([
      { type: 'tool_start', callId: 'a', tool: 'search' },
      { type: 'tool_start', callId: 'b', tool: 'search' },
      { type: 'error', callId: 'a', tool: 'search', error: 'Tool search failed: boom' },
      { type: 'error', callId: 'x', tool: 'clock', error: 'Tool clock failed' },
      { type: 'error', error: 'The provider went away' },
      { type: 'token', content: 'still here' },
    ]);
    expect(state.response).toBe('still here');
    expect(state.error).toBe('The provider went away');
    expect(
      summary(state).map(({ name, status, error, endedAt }) => [name, status, error, endedAt]),
    ).toEqual([
      ['search', 'error', 'Tool search failed: boom', 102],
      ['search', 'in_progress', null, null],
      ['clock', 'error', 'Tool clock failed', 103],
    ]);
  });

  it('prefers the error field and falls back to a fixed message', () => {
    expect(run([{ type: 'error', error: 'e', content: 'c' }]).error).toBe('e');
    expect(run([{ type: 'error' }]).error).toBe('An error occurred');
  });
});

describe('tool_confirm', () => {
  const asks = (state: StreamState) =>
    state.toolActivities.map((a) => [a.callId, a.status, a.confirmation ?? null]);
  const start = (callId: string, input?: unknown) => ({
    type: 'tool_start',
    callId,
    tool: 'gmail_send',
    input,
  });
  const confirm = (id: string, callId: string, input?: unknown) => ({
    type: 'tool_confirm',
    id,
    callId,
    tool: 'gmail_send',
    input,
  });

  it("asks on the call its id names, showing that call's input", () => {
    const state = run([
      start('a', { to: 'a' }),
      start('b', { to: 'b' }),
      confirm('q-b', 'b', { to: 'b' }),
      { type: 'tool_confirm', callId: 'a', tool: 'gmail_send' },
    ]);
    expect(asks(state)).toEqual([
      ['a', 'in_progress', null],
      ['b', 'in_progress', { id: 'q-b', answer: null }],
    ]);
    expect(state.toolActivities.map((a) => a.input)).toEqual([{ to: 'a' }, { to: 'b' }]);
  });

  it.each([
    ['a question whose start was not seen', [confirm('q1', 'a', { to: 'x' })]],
    [
      'a question without a call id',
      [start('a'), { ...confirm('q1', 'a', { to: 'x' }), callId: undefined }],
    ],
  ])('shows %s as a call of its own', (_name, events) => {
    const state = run(events);
    expect(state.toolActivities.at(-1)).toMatchObject({
      status: 'in_progress',
      input: { to: 'x' },
      confirmation: { id: 'q1', answer: null },
    });
    expect(state.toolActivities.filter((a) => a.confirmation)).toHaveLength(1);
  });

  it('takes a second question for a call already asked as nothing', () => {
    const asked = run([start('a'), confirm('q1', 'a')]);
    expect(applyStreamEvent(asked, confirm('q2', 'a'), 200)).toBe(asked);
  });

  // Two calls of one tool wait for the user; each event reaches only the call it names.
  const waiting = () => run([start('a'), confirm('q-a', 'a'), start('b'), confirm('q-b', 'b')]);
  it.each([
    [
      'tool_end',
      { type: 'tool_end', callId: 'a', tool: 'gmail_send', output: 'The user declined.' },
      'complete',
    ],
    ['error', { type: 'error', callId: 'a', tool: 'gmail_send', error: 'Tool failed' }, 'error'],
  ])('%s of one call leaves the question of another standing', (_name, event, status) => {
    const state = applyStreamEvent(waiting(), event, 200);
    expect(asks(state)).toEqual([
      ['a', status, null],
      ['b', 'in_progress', { id: 'q-b', answer: null }],
    ]);
    expect(state.toolActivities[0]).not.toHaveProperty('confirmation');
  });

  it('keeps the answer given when the call ends, and an answer still on its way', () => {
    const asked = waiting();
    const answered = {
      ...asked,
      toolActivities: [
        { ...asked.toolActivities[0], confirmation: { id: 'q-a', answer: 'denied' as const } },
        {
          ...asked.toolActivities[1],
          confirmation: { id: 'q-b', answer: null, sending: 'allowed' as const },
        },
      ],
    };
    const ended = run(
      [
        { type: 'tool_end', callId: 'a', output: 'The user declined.' },
        { type: 'tool_end', callId: 'b', output: 'Sent' },
      ],
      answered,
    );
    expect(asks(ended)).toEqual([
      ['a', 'complete', { id: 'q-a', answer: 'denied' }],
      ['b', 'complete', { id: 'q-b', answer: null, sending: 'allowed' }],
    ]);
  });

  it('drops only unanswered questions when the request stops', () => {
    const state = run([start('a'), confirm('q1', 'a'), start('b')]);
    expect(dropPendingConfirmations(state.toolActivities)[0]).not.toHaveProperty('confirmation');
    const none = run([start('b')]).toolActivities;
    expect(dropPendingConfirmations(none)).toBe(none);
  });
});
