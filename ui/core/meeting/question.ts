import { latestWithinBudget, type TranscriptBudget } from './budget';
import type { MeetingLine, TranscriptLine, TranscriptSnapshot } from './transcript';

/** The meeting as it goes with a question: attached, with when listening stopped. */
export interface AttachedTranscript extends TranscriptSnapshot {
  /**
   * When listening stopped, absent while it goes on: the budget's minutes
   * count back from the end of the meeting, not from the question.
   */
  heardUntil?: number;
}

/** The meeting lines a question was asked with, as heard (a cut line whole). */
export interface UsedMeetingLines {
  meetingId: string;
  lines: MeetingLine[];
  /** The only line was longer than the budget and sent cut to this many characters. */
  clip?: number;
}

export interface QuestionTranscript {
  /** The lines as they go to the agent. */
  sent: TranscriptLine[];
  /** What the stored question refers to; null when nothing was sent. */
  used: UsedMeetingLines | null;
}

const NOTHING: QuestionTranscript = Object.freeze({ sent: [], used: null });

/** The part of the attached transcript that goes with a question asked at `now`. */
export function transcriptForQuestion(
  attached: AttachedTranscript | null,
  budget: TranscriptBudget,
  now: number,
): QuestionTranscript {
  if (!attached) return NOTHING;
  const until = Math.min(now, attached.heardUntil ?? now);
  const sent = latestWithinBudget(attached.lines, budget, until);
  if (sent.length === 0) return NOTHING;
  const heard = new Map(attached.lines.map((line) => [line.id, line]));
  const lines = sent.map((line) => heard.get(line.id)!);
  const cut = sent.length === 1 && sent[0]!.text !== lines[0]!.text;
  return {
    sent,
    used: { meetingId: attached.meetingId, lines, ...(cut ? { clip: budget.chars } : {}) },
  };
}
