import type { AnswerUsage } from '../../core/usage';
import { answerCost, formatCost, loadPriceTable } from '../../core/usage';

const tokens = (count: number | undefined) =>
  count === undefined ? '?' : count.toLocaleString('en-US');

/** The usage as one line: "1,200 in (1,000 cached) · 34 out". */
export function usageText(usage: AnswerUsage): string {
  const cached = usage.cachedTokens ? ` (${tokens(usage.cachedTokens)} cached)` : '';
  return `${tokens(usage.inputTokens)} in${cached} · ${tokens(usage.outputTokens)} out`;
}

/**
 * The answer's footer: what it cost and the tokens behind it. It stays faint
 * until the pointer is over the answer, so it informs without competing.
 */
export function AnswerCost({ usage }: { usage: AnswerUsage }) {
  const cost = formatCost(answerCost(usage, loadPriceTable()));
  return (
    <footer className="answer-cost" aria-label="Answer cost">
      <span className="answer-cost__value">Cost {cost}</span>
      <span aria-hidden>·</span>
      <span>{usage.model}</span>
      <span aria-hidden>·</span>
      <span>{usageText(usage)}</span>
    </footer>
  );
}
