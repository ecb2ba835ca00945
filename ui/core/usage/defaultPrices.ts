import type { PriceTable } from './types';

// List prices in US dollars per million tokens (per minute for transcription),
// as OpenAI, Anthropic, xAI and Google published them in September 2025, for
// prompts within each provider's standard context tier. They change: the
// settings window lets the user correct them, and a model not listed here
// costs "—", never a guess.
export const DEFAULT_PRICES: Readonly<PriceTable> = Object.freeze({
  'gpt-5': { input: 1.25, cachedInput: 0.125, output: 10 },
  'gpt-5-mini': { input: 0.25, cachedInput: 0.025, output: 2 },
  'gpt-5-nano': { input: 0.05, cachedInput: 0.005, output: 0.4 },
  'gpt-4.1': { input: 2, cachedInput: 0.5, output: 8 },
  'gpt-4.1-mini': { input: 0.4, cachedInput: 0.1, output: 1.6 },
  'gpt-4.1-nano': { input: 0.1, cachedInput: 0.025, output: 0.4 },
  'gpt-4o': { input: 2.5, cachedInput: 1.25, output: 10 },
  'gpt-4o-mini': { input: 0.15, cachedInput: 0.075, output: 0.6 },
  o3: { input: 2, cachedInput: 0.5, output: 8 },
  'o4-mini': { input: 1.1, cachedInput: 0.275, output: 4.4 },
  'whisper-1': { perMinute: 0.006 },
  'gpt-4o-transcribe': { perMinute: 0.006 },
  'gpt-4o-mini-transcribe': { perMinute: 0.003 },
  'claude-opus-4-1-20250805': { input: 15, cachedInput: 1.5, output: 75 },
  'claude-opus-4-20250514': { input: 15, cachedInput: 1.5, output: 75 },
  'claude-sonnet-4-20250514': { input: 3, cachedInput: 0.3, output: 15 },
  'claude-3-7-sonnet-20250219': { input: 3, cachedInput: 0.3, output: 15 },
  'claude-3-5-haiku-20241022': { input: 0.8, cachedInput: 0.08, output: 4 },
  'claude-3-haiku-20240307': { input: 0.25, cachedInput: 0.03, output: 1.25 },
  'grok-4': { input: 3, cachedInput: 0.75, output: 15 },
  'grok-3': { input: 3, cachedInput: 0.75, output: 15 },
  'grok-3-mini': { input: 0.3, cachedInput: 0.075, output: 0.5 },
  'gemini-2.5-pro': { input: 1.25, cachedInput: 0.31, output: 10 },
  'gemini-2.5-flash': { input: 0.3, cachedInput: 0.075, output: 2.5 },
  'gemini-2.5-flash-lite': { input: 0.1, cachedInput: 0.025, output: 0.4 },
  'gemini-2.0-flash': { input: 0.1, cachedInput: 0.025, output: 0.4 },
});
