import { latestWithinBudget, transcriptBudget } from './budget';
import { handleMeetingUtterance } from './meetingUtterance';
import { createMeetingTranscript, type TranscriptLine } from './transcript';

const line = (at: number, text: string, speaker: TranscriptLine['speaker'] = 'Them') => ({
  at,
  speaker,
  text,
});

describe('the meeting transcript', () => {
  it('keeps lines in the order they were spoken, whatever order their text came back in', () => {
    const transcript = createMeetingTranscript();
    const seen = vi.fn();
    transcript.subscribe(seen);
    transcript.add(line(3000, 'third'));
    transcript.add(line(1000, 'first'));
    transcript.add(line(3000, 'also third', 'Me'));
    transcript.add(line(2000, 'second', 'Me'));
    // Numbered in the order they came back, which questions refer to.
    expect(transcript.getLines().map((l) => [l.id, l.speaker, l.text])).toEqual([
      [2, 'Them', 'first'],
      [4, 'Me', 'second'],
      [1, 'Them', 'third'],
      [3, 'Me', 'also third'],
    ]);
    expect(seen).toHaveBeenCalledTimes(4);
  });

  it('ignores blank text and trims the rest', () => {
    const transcript = createMeetingTranscript();
    transcript.add(line(1, '   \n'));
    expect(transcript.getLines()).toEqual([]);
    expect(transcript.snapshot()).toBeNull();
    transcript.add(line(2, '  What is the deadline? \n'));
    expect(transcript.getLines()).toEqual([{ ...line(2, 'What is the deadline?'), id: 1 }]);
  });

  it('makes what is heard after a clear a meeting of its own, numbered afresh', () => {
    let clock = 1000;
    const ids = ['meet_a', 'meet_b'];
    const transcript = createMeetingTranscript({
      now: () => clock,
      newMeetingId: () => ids.shift()!,
    });
    transcript.add(line(900, 'before'));
    transcript.add(line(950, 'still before'));
    expect(transcript.snapshot()).toMatchObject({ meetingId: 'meet_a' });
    clock = 2000;
    transcript.clear();
    expect(transcript.getLines()).toEqual([]);
    transcript.add(line(2500, 'after'));
    expect(transcript.snapshot()).toEqual({
      meetingId: 'meet_b',
      lines: [{ ...line(2500, 'after'), id: 1 }],
    });
  });

  it('drops the line of an utterance begun before a clear whose text comes back after it', async () => {
    let clock = 10_000;
    const transcript = createMeetingTranscript({ now: () => clock });
    const pending: ((text: string) => void)[] = [];
    const hear = (samples: number) =>
      handleMeetingUtterance(new Float32Array(samples).fill(0.1), {
        getSettings: () => ({ selectedProvider: 'openai', apiKey: 'sk', isApiKeySubmitted: true }),
        transcribe: () => new Promise<string>((resolve) => pending.push(resolve)),
        add: (heard) => transcript.add(heard),
        reportProblem: () => {},
        now: () => clock,
      });
    // One second of speech ending at 10 s, still being transcribed at the clear.
    const before = hear(16_000);
    clock = 11_000;
    transcript.clear();
    // Begun after the clear: kept.
    clock = 12_000;
    const after = hear(8_000);
    pending[1]!('After the clear.');
    pending[0]!('Before the clear.');
    await Promise.all([before, after]);
    expect(transcript.getLines().map((l) => l.text)).toEqual(['After the clear.']);
  });

  it('drops such a line also when the transcript held nothing at the clear', () => {
    let clock = 5000;
    const transcript = createMeetingTranscript({ now: () => clock });
    transcript.clear();
    clock = 6000;
    transcript.add(line(4999, 'begun before'));
    transcript.add(line(5000, 'begun at the clear'));
    expect(transcript.getLines().map((l) => l.text)).toEqual(['begun at the clear']);
  });
});

describe('the transcript budget', () => {
  const MINUTE = 60_000;
  const now = 100 * MINUTE;

  it.each([
    [{}, { minutes: 15, chars: 12_000 }],
    [
      { meetingTranscriptMinutes: 5, meetingTranscriptChars: 800.7 },
      { minutes: 5, chars: 800 },
    ],
    [
      { meetingTranscriptMinutes: 0, meetingTranscriptChars: -3 },
      { minutes: 15, chars: 12_000 },
    ],
    [
      { meetingTranscriptMinutes: '5', meetingTranscriptChars: null },
      { minutes: 15, chars: 12_000 },
    ],
  ])('reads %j as %j', (settings, budget) => {
    expect(transcriptBudget(settings)).toEqual(budget);
  });

  it('keeps only the lines of the last minutes', () => {
    const lines = [
      line(now - 16 * MINUTE, 'too old'),
      line(now - 15 * MINUTE, 'just in'),
      line(now, 'now'),
    ];
    expect(latestWithinBudget(lines, { minutes: 15, chars: 1000 }, now).map((l) => l.text)).toEqual(
      ['just in', 'now'],
    );
  });

  it('drops whole lines from the oldest end to stay within the characters', () => {
    const lines = [line(now - 3, 'aaaa'), line(now - 2, 'bbbb'), line(now - 1, 'cccc')];
    const kept = latestWithinBudget(lines, { minutes: 15, chars: 9 }, now);
    expect(kept.map((l) => l.text)).toEqual(['bbbb', 'cccc']);
  });

  it('cuts a newest line longer than the whole budget to its end', () => {
    const kept = latestWithinBudget(
      [line(now, 'older words, latest words')],
      { minutes: 15, chars: 13 },
      now,
    );
    expect(kept).toEqual([line(now, '…latest words')]);
    expect(kept[0]!.text.length).toBe(13);
  });

  it('never cuts through a character outside the basic plane', () => {
    const [kept] = latestWithinBudget([line(now, 'ab😀cd')], { minutes: 15, chars: 4 }, now);
    expect(kept!.text).toBe('…cd');
  });
});
