import { isPlainObject } from '../storage';
import type { AnswerUsage } from './types';

const count = (value: unknown): number | undefined =>
  typeof value === 'number' && Number.isSafeInteger(value) && value >= 0 ? value : undefined;

/** The usage a stream event carries; null for any other event or one that counts nothing. */
export function readUsage(event: unknown): AnswerUsage | null {
  if (!isPlainObject(event) || event.type !== 'usage') return null;
  return readUsageRecord(event);
}

/** The usable counts of a usage record (as stored with an answer); null when it has none. */
export function readUsageRecord(event: unknown): AnswerUsage | null {
  if (!isPlainObject(event)) return null;
  const { providerId, model } = event;
  if (typeof providerId !== 'string' || typeof model !== 'string') return null;
  const inputTokens = count(event.inputTokens);
  const outputTokens = count(event.outputTokens);
  const cachedTokens = count(event.cachedTokens);
  if (inputTokens === undefined && outputTokens === undefined) return null;
  return {
    providerId,
    model,
    ...(inputTokens !== undefined ? { inputTokens } : {}),
    ...(outputTokens !== undefined ? { outputTokens } : {}),
    ...(cachedTokens !== undefined ? { cachedTokens } : {}),
  };
}
