import {
  handleMeetingUtterance,
  NO_KEY_PROBLEM,
  type MeetingUtteranceDeps,
} from './meetingUtterance';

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
    await handleMeetingUtterance(new Float32Array(24_000), given);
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
    await handleMeetingUtterance(new Float32Array(16), given);
    expect(given.add).not.toHaveBeenCalled();
    expect(given.reportProblem).toHaveBeenCalledWith(
      'Transcription of the meeting failed: Transcription API Error: 401 Unauthorized',
    );
  });
});
