import type { TranscriptLine } from './transcript';

// How much of the transcript goes with a question: the newest lines, no
// older than a number of minutes and no longer than a number of characters
// in all. Both limits are settings of their own.

export interface TranscriptBudget {
  minutes: number;
  chars: number;
}

export const DEFAULT_TRANSCRIPT_BUDGET: Readonly<TranscriptBudget> = Object.freeze({
  minutes: 15,
  chars: 12_000,
});

/** The stored fields that set the budget (part of the settings record). */
export interface TranscriptBudgetSettings {
  meetingTranscriptMinutes?: unknown;
  meetingTranscriptChars?: unknown;
}

const positive = (value: unknown, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : fallback;

/** The budget from the stored settings; a missing or unusable value keeps its default. */
export function transcriptBudget(settings: TranscriptBudgetSettings | null): TranscriptBudget {
  return {
    minutes: positive(settings?.meetingTranscriptMinutes, DEFAULT_TRANSCRIPT_BUDGET.minutes),
    chars: Math.floor(positive(settings?.meetingTranscriptChars, DEFAULT_TRANSCRIPT_BUDGET.chars)),
  };
}

/**
 * The newest lines within the budget, oldest first. Lines are dropped whole
 * from the oldest end; only when the newest line alone is longer than the
 * budget is it cut, keeping its end (the latest words are the likeliest
 * subject of the question).
 */
export function latestWithinBudget<Line extends TranscriptLine>(
  lines: readonly Line[],
  budget: TranscriptBudget,
  now: number,
): Line[] {
  const since = now - budget.minutes * 60_000;
  const kept: Line[] = [];
  let used = 0;
  for (let i = lines.length - 1; i >= 0; i--) {
    const line = lines[i]!;
    if (line.at < since) break;
    if (used + line.text.length > budget.chars) {
      if (kept.length === 0) kept.push({ ...line, text: lastCharacters(line.text, budget.chars) });
      break;
    }
    used += line.text.length;
    kept.push(line);
  }
  return kept.reverse();
}

/** '…' and the end of `text`, in at most `count` UTF-16 units, never half a surrogate pair. */
export function lastCharacters(text: string, count: number): string {
  let from = text.length - count + 1;
  const code = text.charCodeAt(from);
  if (code >= 0xdc00 && code <= 0xdfff) from++;
  return '…' + text.slice(from);
}
