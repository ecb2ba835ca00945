import type { LanguageModelUsage } from 'ai';
import type { UsageEvent } from './chat-events.js';

const count = (value: number | undefined): number | undefined =>
  typeof value === 'number' && Number.isFinite(value) && value >= 0 ? value : undefined;

/**
 * The usage event for an answer, or undefined when the provider reported no
 * count at all (a server that sends no usage must not look free).
 */
export function usageEvent(
  usage: LanguageModelUsage | undefined,
  providerId: string,
  model: string,
): UsageEvent | undefined {
  if (!usage) return undefined;
  const inputTokens = count(usage.inputTokens);
  const outputTokens = count(usage.outputTokens);
  const cachedTokens = count(usage.inputTokenDetails?.cacheReadTokens ?? usage.cachedInputTokens);
  if (inputTokens === undefined && outputTokens === undefined) return undefined;
  return {
    type: 'usage',
    providerId,
    model,
    ...(inputTokens !== undefined ? { inputTokens } : {}),
    ...(outputTokens !== undefined ? { outputTokens } : {}),
    ...(cachedTokens !== undefined ? { cachedTokens } : {}),
  };
}
