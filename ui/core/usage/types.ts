/**
 * What a provider counted for one answer, as the agent passes it on. A count
 * the provider did not report is absent, never 0. `cachedTokens` are part of
 * `inputTokens` (read from the provider's prompt cache, billed lower).
 */
export interface AnswerUsage {
  providerId: string;
  model: string;
  inputTokens?: number;
  outputTokens?: number;
  cachedTokens?: number;
}

/** US dollars per million tokens, or per minute of audio for a transcription model. */
export interface ModelPrice {
  input?: number;
  /** Cached input; the plain input price when absent. */
  cachedInput?: number;
  output?: number;
  /** Transcription models only. */
  perMinute?: number;
}

/** Prices by model id, exactly as the provider names the model. */
export type PriceTable = Record<string, ModelPrice>;
