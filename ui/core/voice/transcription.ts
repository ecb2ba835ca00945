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
}

/** The transcript of `samples` (16 kHz mono), trimmed. Rejects with the service's refusal. */
export async function transcribeAudio(
  samples: Float32Array,
  key: string,
  options: TranscriptionOptions,
): Promise<string> {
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
    return body.trim();
  } catch (error) {
    // An aborted request was not wanted any more: nothing failed.
    if (!options.signal?.aborted) console.error('Transcription error:', error);
    throw error;
  }
}
