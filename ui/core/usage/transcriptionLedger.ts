import { isPlainObject } from '../storage';

// How much audio was sent for transcription, kept so that its cost can be
// told: one entry per transcribed utterance, under "transcription_usage".
// Entries older than a year and a month go at the next write.

export const TRANSCRIPTION_USAGE_KEY = 'transcription_usage';

const KEPT_MS = 400 * 24 * 60 * 60 * 1000;

export interface TranscriptionEntry {
  /** When it was transcribed, in milliseconds since the Unix epoch. */
  at: number;
  seconds: number;
  model: string;
  /** A meeting's audio, or a spoken question. */
  source: 'meeting' | 'voice';
}

const isEntry = (value: unknown): value is TranscriptionEntry =>
  isPlainObject(value) &&
  typeof value.at === 'number' &&
  typeof value.seconds === 'number' &&
  Number.isFinite(value.seconds) &&
  value.seconds >= 0 &&
  typeof value.model === 'string' &&
  (value.source === 'meeting' || value.source === 'voice');

export function loadTranscriptionUsage(): TranscriptionEntry[] {
  try {
    const raw = localStorage.getItem(TRANSCRIPTION_USAGE_KEY);
    const parsed: unknown = raw === null ? [] : JSON.parse(raw);
    return Array.isArray(parsed) ? parsed.filter(isEntry) : [];
  } catch (error) {
    console.error('Failed to load transcription usage from localStorage:', error);
    return [];
  }
}

/** Adds one transcription; a failure to write is logged, never passed on. */
export function recordTranscription(entry: TranscriptionEntry): void {
  try {
    const kept = loadTranscriptionUsage().filter((e) => entry.at - e.at < KEPT_MS);
    localStorage.setItem(TRANSCRIPTION_USAGE_KEY, JSON.stringify([...kept, entry]));
  } catch (error) {
    console.error('Failed to record transcription usage:', error);
  }
}
