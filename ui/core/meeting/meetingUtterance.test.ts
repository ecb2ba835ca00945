import {
  handleMeetingUtterance,
  NO_KEY_PROBLEM,
  type MeetingUtteranceDeps,
} from './meetingUtterance';
import type { UtteranceOutcome } from './health';

/** Audio as loud as speech through the sound output (silence is not sent). */
const voiced = (length: number) => new Float32Array(length).fill(0.1);

const KEYED = { selectedProvider: 'openai', apiKey: 'sk-1', isApiKeySubmitted: true };

function deps(overrides: Partial<MeetingUtteranceDeps> = {}) {
  return {
    getSettings: () => KEYED,
    transcribe: vi.fn(async () => ' What is the budget? '),
    add: vi.fn(),
    reportProblem: vi.fn(),
    now: () => 10_000,
    ...overrides,
  };
}

describe('handleMeetingUtterance', () => {
  beforeEach(() => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  it('adds the text as the other side, dated from when the utterance began', async () => {
    const given = deps();
    // 1.5 s of audio that ended at 10 s.
    await handleMeetingUtterance(voiced(24_000), given);
    expect(given.transcribe).toHaveBeenCalledWith(expect.any(Float32Array), 'sk-1');
    expect(given.add).toHaveBeenCalledWith({
      at: 8500,
      speaker: 'Them',
      text: ' What is the budget? ',
    });
    expect(given.reportProblem).toHaveBeenCalledWith(null);
  });

  it('sends nothing and says what is missing without a submitted key', async () => {
    const given = deps({
      getSettings: () => ({ selectedProvider: 'claude', openAiApiKey: 'sk-2' }),
    });
    await handleMeetingUtterance(new Float32Array(16), given);
    expect(given.transcribe).not.toHaveBeenCalled();
    expect(given.reportProblem).toHaveBeenCalledWith(NO_KEY_PROBLEM);
    expect(given.add).not.toHaveBeenCalled();
  });

  it('reports a refused transcription and adds nothing', async () => {
    const given = deps({
      transcribe: vi.fn(async () => {
        throw new Error('Transcription API Error: 401 Unauthorized');
      }),
    });
    await handleMeetingUtterance(voiced(16), given);
    expect(given.add).not.toHaveBeenCalled();
    expect(given.reportProblem).toHaveBeenCalledWith(
      'Transcription of the meeting failed: Transcription API Error: 401 Unauthorized',
    );
  });

  it('drops silence unsent, and the lines the service gives for near-silence', async () => {
    const cases: [Float32Array, string, UtteranceOutcome][] = [
      [new Float32Array(16_000).fill(0.001), 'never sent', 'silent'],
      [voiced(16_000), 'Thank you for watching.', 'artefact'],
      [voiced(16_000), 'Subtitles by the Amara.org community', 'artefact'],
      [new Float32Array(16_000).fill(0.01), 'Thank you.', 'artefact'],
      // Said aloud, it is the other side's words.
      [voiced(16_000), 'Thank you.', 'transcribed'],
    ];
    for (const [samples, text, outcome] of cases) {
      const record = vi.fn();
      const given = deps({ transcribe: vi.fn(async () => text), record });
      await handleMeetingUtterance(samples, given);
      expect(record, text).toHaveBeenCalledWith(outcome);
      expect(given.add).toHaveBeenCalledTimes(outcome === 'transcribed' ? 1 : 0);
      expect(given.transcribe).toHaveBeenCalledTimes(text === 'never sent' ? 0 : 1);
    }
  });
});
