import { latestWithinBudget, transcriptBudget } from './budget';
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
    expect(transcript.getLines().map((l) => [l.speaker, l.text])).toEqual([
      ['Them', 'first'],
      ['Me', 'second'],
      ['Them', 'third'],
      ['Me', 'also third'],
    ]);
    expect(seen).toHaveBeenCalledTimes(4);
  });

  it('ignores blank text, trims the rest, and clears', () => {
    const transcript = createMeetingTranscript();
    transcript.add(line(1, '   \n'));
    expect(transcript.getLines()).toEqual([]);
    transcript.add(line(2, '  What is the deadline? \n'));
    expect(transcript.getLines()).toEqual([line(2, 'What is the deadline?')]);
    transcript.clear();
    expect(transcript.getLines()).toEqual([]);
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
