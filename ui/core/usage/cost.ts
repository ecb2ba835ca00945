import type { AnswerUsage, PriceTable } from './types';

// Costs from token counts and the price table. Anything the table or the
// counts do not settle is unknown (null), shown as "—": a cost is never
// guessed from a similar model or a missing count.

const PER_MILLION = 1_000_000;

/** The answer's cost in US dollars, or null when it cannot be known. */
export function answerCost(usage: AnswerUsage | undefined, table: PriceTable): number | null {
  if (!usage) return null;
  const price = Object.hasOwn(table, usage.model) ? table[usage.model] : undefined;
  const { inputTokens, outputTokens } = usage;
  if (!price || price.input === undefined || price.output === undefined) return null;
  if (inputTokens === undefined || outputTokens === undefined) return null;
  const cached = Math.min(usage.cachedTokens ?? 0, inputTokens);
  const cachedPrice = price.cachedInput ?? price.input;
  return (
    ((inputTokens - cached) * price.input + cached * cachedPrice + outputTokens * price.output) /
    PER_MILLION
  );
}

/** Audio transcribed by `model` for `seconds`, in US dollars; null when its price is unknown. */
export function transcriptionCost(
  model: string,
  seconds: number,
  table: PriceTable,
): number | null {
  const price = Object.hasOwn(table, model) ? table[model]?.perMinute : undefined;
  return price === undefined ? null : (seconds / 60) * price;
}

/** A sum of costs: known when every part is, and 0 for no parts. */
export function totalCost(costs: readonly (number | null)[]): number | null {
  let total = 0;
  for (const cost of costs) {
    if (cost === null) return null;
    total += cost;
  }
  return total;
}

export const UNKNOWN_COST = '—';

/** "$0.012", with more digits for small sums so they do not read as free; "—" when unknown. */
export function formatCost(cost: number | null): string {
  if (cost === null) return UNKNOWN_COST;
  if (cost === 0) return '$0.00';
  if (cost >= 1) return `$${cost.toFixed(2)}`;
  if (cost >= 0.01) return `$${cost.toFixed(3)}`;
  if (cost < 0.0001) return '<$0.0001';
  return `$${cost.toFixed(4)}`;
}
