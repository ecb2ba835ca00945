import {
  TRANSCRIPTION_TIMED_OUT,
  createUtteranceQueue,
  type UtteranceQueueDeps,
} from './utteranceQueue';
import { NO_KEY_FOR_OTHER_PROVIDER } from './voiceKey';

// Transcriptions the test finishes by hand, in any order.
function heldTranscriptions() {
  const calls: {
    key: string;
    signal: AbortSignal;
    answer: (text: string) => void;
    fail: (error: unknown) => void;
  }[] = [];
  const transcribe = vi.fn(
    (_samples: Float32Array, key: string, signal: AbortSignal) =>
      new Promise<string>((answer, fail) => calls.push({ key, signal, answer, fail })),
  );
  return { calls, transcribe };
}

function queueWith(overrides: Partial<UtteranceQueueDeps> = {}) {
  const held = heldTranscriptions();
  // Everything the queue does, in order.
  const events: string[] = [];
  const queue = createUtteranceQueue({
    getSettings: () => ({
      selectedProvider: 'claude',
      openAiApiKey: 'voice',
      isOpenAiApiKeySubmitted: true,
    }),
    transcribe: held.transcribe,
    submit: (text) => events.push(`ask ${text}`),
    showError: (message) => events.push(`error ${message}`),
    setTranscribing: (on) => events.push(on ? 'spinner on' : 'spinner off'),
    ...overrides,
  });
  return { queue, events, ...held };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const utterance = () => new Float32Array(16);

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('createUtteranceQueue', () => {
  it('asks the transcript with the voice key, dated from when it was spoken', async () => {
    const onSpoken = vi.fn();
    const { queue, events, calls } = queueWith({ onSpoken, now: () => 10_000 });
    queue.add(new Float32Array(16_000));
    expect(calls[0].key).toBe('voice');
    calls[0].answer('Hello there');
    await settle();
    expect(events).toEqual(['spinner on', 'ask Hello there', 'spinner off']);
    // One second of audio that ended at 10 s began at 9 s.
    expect(onSpoken).toHaveBeenCalledWith('Hello there', 9_000);
  });

  it('drops an utterance without a usable key, with the warning', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { queue, events, transcribe } = queueWith({
      getSettings: () => ({ selectedProvider: 'claude' }),
    });
    queue.add(utterance());
    await settle();
    expect(transcribe).not.toHaveBeenCalled();
    expect(console.warn).toHaveBeenCalledWith(NO_KEY_FOR_OTHER_PROVIDER);
    expect(events).toEqual(['spinner on', 'spinner off']);
  });

  it('does not ask a transcript of only spaces', async () => {
    const { queue, events, calls } = queueWith();
    queue.add(utterance());
    calls[0].answer('   ');
    await settle();
    expect(events).toEqual(['spinner on', 'spinner off']);
    expect(console.log).toHaveBeenCalledWith('🔍 No transcription returned');
  });

  it.each([
    [
      new Error('Transcription API Error: 500 Internal Server Error\nboom'),
      'Transcription API Error: 500 Internal Server Error\nboom',
    ],
    [new Error(''), 'Transcription failed'],
    [undefined, 'Transcription failed'],
  ])('shows a failure in the answer panel (%#)', async (failure, shown) => {
    const { queue, events, calls } = queueWith();
    queue.add(utterance());
    calls[0].fail(failure);
    await settle();
    expect(events).toEqual(['spinner on', `error ${shown}`, 'spinner off']);
    expect(console.error).toHaveBeenCalledWith('🔍 ERROR in transcription:', failure);
  });

  it('asks in the order spoken however the transcriptions finish', async () => {
    const { queue, events, calls } = queueWith();
    for (let i = 0; i < 3; i++) queue.add(utterance());
    calls[2].answer('third');
    calls[1].answer('second');
    await settle();
    expect(events).toEqual(['spinner on']);
    calls[0].answer('first');
    await settle();
    expect(events).toEqual(['spinner on', 'ask first', 'ask second', 'ask third', 'spinner off']);
  });

  it.each([
    [
      'fails',
      (call: { fail: (e: unknown) => void }) => call.fail(new Error('boom')),
      ['error boom'],
    ],
    ['hears nothing', (call: { answer: (t: string) => void }) => call.answer(''), []],
  ])('an earlier utterance that %s does not hold the later ones', async (_, finish, shown) => {
    const { queue, events, calls } = queueWith();
    queue.add(utterance());
    queue.add(utterance());
    calls[1].answer('second');
    finish(calls[0] as (typeof calls)[0]);
    await settle();
    expect(events).toEqual(['spinner on', ...shown, 'ask second', 'spinner off']);
  });

  it('neither asks nor hears an echo of the meeting, and keeps the order while looking', async () => {
    const heard: string[] = [];
    let echoLooked: (echo: boolean) => void = () => {};
    const isEcho = vi.fn((text: string) =>
      text === 'their words'
        ? new Promise<boolean>((resolve) => (echoLooked = resolve))
        : Promise.resolve(false),
    );
    const { queue, events, calls } = queueWith({
      isEcho,
      onSpoken: (text) => heard.push(text),
    });
    vi.spyOn(console, 'log').mockImplementation(() => {});
    queue.add(utterance());
    queue.add(utterance());
    calls[0].answer('their words');
    calls[1].answer('my question');
    await settle();
    // The later question waits for the echo to be told.
    expect(events).toEqual(['spinner on']);
    echoLooked(true);
    await settle();
    expect(events).toEqual(['spinner on', 'ask my question', 'spinner off']);
    expect(heard).toEqual(['my question']);
  });

  it('fails a transcription that never answers after the timeout, and asks the later ones', async () => {
    const { queue, events, calls } = queueWith({ timeoutMs: 20 });
    queue.add(utterance());
    queue.add(utterance());
    calls[1].answer('second');
    await vi.waitFor(() => expect(events).toContain('ask second'));
    expect(events).toEqual([
      'spinner on',
      `error ${TRANSCRIPTION_TIMED_OUT}`,
      'ask second',
      'spinner off',
    ]);
    expect(calls[0].signal.aborted).toBe(true);
  });

  it('cancelled, aborts every waiting transcription and asks none; later ones go ahead', async () => {
    const { queue, events, calls } = queueWith();
    queue.add(utterance());
    queue.add(utterance());
    calls[1].answer('spoken before');
    queue.cancel();
    expect(calls.map((call) => call.signal.aborted)).toEqual([true, true]);
    expect(events).toEqual(['spinner on', 'spinner off']);

    // The first never settles (its server ignores the abort): the next is not held.
    queue.add(utterance());
    calls[2].answer('spoken after');
    await settle();
    expect(events).toEqual([
      'spinner on',
      'spinner off',
      'spinner on',
      'ask spoken after',
      'spinner off',
    ]);
    expect(console.error).not.toHaveBeenCalled();
  });
});
