import { transcriptForQuestion } from './question';
import type { MeetingLine } from './transcript';

const MINUTE = 60_000;
const now = 100 * MINUTE;
const budget = { minutes: 15, chars: 1000 };
const line = (id: number, at: number, text: string): MeetingLine => ({
  id,
  at,
  speaker: 'Them',
  text,
});

describe('transcriptForQuestion', () => {
  it('sends nothing and uses nothing while the transcript is not attached', () => {
    expect(transcriptForQuestion(null, budget, now)).toEqual({ sent: [], used: null });
    const old = { meetingId: 'm', lines: [line(1, now - 20 * MINUTE, 'too old')] };
    expect(transcriptForQuestion(old, budget, now)).toEqual({ sent: [], used: null });
  });

  it('counts the minutes back from when listening stopped', () => {
    const lines = [
      line(1, now - 60 * MINUTE, 'early in the meeting'),
      line(2, now - 40 * MINUTE, 'the last words'),
    ];
    const attached = { meetingId: 'm', lines, heardUntil: now - 39 * MINUTE };
    const { sent, used } = transcriptForQuestion(attached, budget, now);
    expect(sent.map((l) => l.text)).toEqual(['the last words']);
    expect(used).toEqual({ meetingId: 'm', lines: [lines[1]] });
  });

  it('uses the lines as heard and says how much of a cut line was sent', () => {
    const long = line(7, now, 'older words, latest words');
    const { sent, used } = transcriptForQuestion(
      { meetingId: 'm', lines: [line(6, now - 1, 'before'), long] },
      { minutes: 15, chars: 13 },
      now,
    );
    expect(sent.map((l) => l.text)).toEqual(['…latest words']);
    expect(used).toEqual({ meetingId: 'm', lines: [long], clip: 13 });
  });
});
