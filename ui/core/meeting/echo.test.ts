import { isEchoOfThem } from './echo';
import type { TranscriptLine } from './transcript';

const them = (at: number, text: string): TranscriptLine => ({ at, speaker: 'Them', text });

const LINES: TranscriptLine[] = [
  them(1_000, 'Could you send me the quarterly budget before Friday?'),
  them(6_000, 'And the slides for the board.'),
  { at: 7_000, speaker: 'Me', text: 'Sure, I will do that today.' },
  them(40_000, 'Thanks, that is all from me.'),
];

describe('isEchoOfThem', () => {
  it.each([
    // [what the microphone gave, when it began, is an echo]
    ['Could you send me the quarterly budget before Friday?', 1_200, true],
    ['could you send me the quarterly budget before friday', 1_200, true],
    // Transcribed a little differently from the quieter, echoed copy.
    ['Could you send me the quarterly budge before Friday.', 1_500, true],
    // Cut elsewhere: a part of a line, and the end of one with the next.
    ['the quarterly budget before Friday', 2_500, true],
    ['before Friday? And the slides for the board', 4_000, true],
    ['And the slides for the board.', 5_800, true],
    // The user's own words.
    ['Sure, I will do that today.', 7_000, false],
    ['What is the budget for the next quarter?', 1_200, false],
    // Too short to tell as a part: only whole, near-equal lines count.
    ['the budget', 1_200, false],
    ['Thanks, that is all from me.', 40_500, true],
    // The same words long after they said them are the user's.
    ['Could you send me the quarterly budget before Friday?', 30_000, false],
    ['', 1_000, false],
  ])('%j at %d: %s', (text, at, echo) => {
    expect(isEchoOfThem(text, at, LINES)).toBe(echo);
  });

  it('finds nothing without lines of the other side', () => {
    expect(isEchoOfThem('Hello there', 0, [{ at: 0, speaker: 'Me', text: 'Hello there' }])).toBe(
      false,
    );
  });
});
