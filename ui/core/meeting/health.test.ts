import { failureReason, FRESH_HEALTH, nextHealth } from './health';

describe('failureReason', () => {
  it.each([
    [
      new Error('Transcription API Error: 401 Unauthorized\n{"error":"bad key"}'),
      'key was refused',
    ],
    [new Error('Transcription API Error: 403 Forbidden\n'), 'key was refused'],
    [new Error('Transcription API Error: 429 Too Many Requests\n'), 'rate limit'],
    [new Error('Transcription API Error: 500 Internal Server Error\n'), 'failed (500)'],
    [new Error('Transcription API Error: 413 Payload Too Large\n'), 'refused the audio (413)'],
    [new TypeError('Load failed'), 'cannot be reached'],
    ['Transcription timed out', 'did not answer in time'],
    [undefined, 'the transcription failed'],
  ])('%s', (error, reason) => {
    expect(failureReason(error).reason).toContain(reason);
  });
});

describe('nextHealth', () => {
  it('counts each outcome, failing only until the service answers again', () => {
    let health = FRESH_HEALTH;
    health = nextHealth(health, 'transcribed');
    health = nextHealth(health, { failed: new Error('Transcription API Error: 429 Slow down') });
    // Silence is not sent: it tells nothing of the service.
    health = nextHealth(health, 'silent');
    expect(health).toMatchObject({ transcribed: 1, failed: 1, dropped: 1 });
    expect(health.failure).toMatchObject({ label: 'Rate limited' });
    health = nextHealth(health, 'artefact');
    expect(health).toEqual({ transcribed: 1, failed: 1, dropped: 2, failure: null });
    health = nextHealth(health, { failed: new TypeError('Load failed') });
    health = nextHealth(health, 'transcribed');
    expect(health).toEqual({ transcribed: 2, failed: 2, dropped: 2, failure: null });
  });
});
