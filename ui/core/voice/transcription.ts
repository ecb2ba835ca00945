import { getSettings } from '../settings/store';
import { recordTranscription } from '../usage/transcriptionLedger';
import { chosenTranscriptionServer, transcribeAtServer } from './serverTranscription';
import { floatArrayToWav } from './wav';

// One utterance to text through OpenAI's transcription endpoint (or a
// compatible server at the configured API base).

export const TRANSCRIPTION_PATH = '/v1/audio/transcriptions';
export const TRANSCRIPTION_MODEL = 'whisper-1';

export interface TranscriptionOptions {
  /** OpenAI's API base, without a trailing slash. */
  apiBase: string;
  fetch?: typeof fetch;
  /** Aborts the request; the call then rejects. */
  signal?: AbortSignal;
  /** Whose audio it is, for the usage record ("voice" unless given). */
  source?: 'meeting' | 'voice';
}

/** The sample rate `samples` are taken at. */
const SAMPLE_RATE = 16_000;

/**
 * The transcript of `samples` (16 kHz mono), trimmed, from the user's own
 * transcription server when one is chosen in the settings, else from
 * OpenAI's. Rejects with the service's refusal.
 */
export async function transcribeAudio(
  samples: Float32Array,
  key: string,
  options: TranscriptionOptions,
): Promise<string> {
  const server = chosenTranscriptionServer(getSettings());
  if (server) {
    const text = await transcribeAtServer(samples, server, { signal: options.signal });
    recordTranscription({
      at: Date.now(),
      seconds: samples.length / SAMPLE_RATE,
      model: server.model,
      source: options.source ?? 'voice',
    });
    return text;
  }
  try {
    const form = new FormData();
    form.append('file', floatArrayToWav(samples), 'audio.wav');
    form.append('model', TRANSCRIPTION_MODEL);
    form.append('response_format', 'text');
    const reply = await (options.fetch ?? fetch)(options.apiBase + TRANSCRIPTION_PATH, {
      method: 'POST',
      headers: { Authorization: `Bearer ${key}` },
      body: form,
      signal: options.signal,
    });
    const body = await reply.text();
    if (!reply.ok) {
      throw new Error(`Transcription API Error: ${reply.status} ${reply.statusText}\n${body}`);
    }
    // Billed by the audio sent, so recorded once the service took it.
    recordTranscription({
      at: Date.now(),
      seconds: samples.length / SAMPLE_RATE,
      model: TRANSCRIPTION_MODEL,
      source: options.source ?? 'voice',
    });
    return body.trim();
  } catch (error) {
    // An aborted request was not wanted any more: nothing failed.
    if (!options.signal?.aborted) console.error('Transcription error:', error);
    throw error;
  }
}
