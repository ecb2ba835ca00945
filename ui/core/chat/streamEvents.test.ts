import { applyStreamEvent, type StreamState } from './streamEvents';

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
