import { errorText } from '../log.js';
import { fail, ok, type Result } from '../result.js';
import { parseHttpUrl } from '../settings.js';
import { serverWords, type Fetch } from './model-listing.js';
import { keyPlacement, type ProviderAuth } from './provider-auth.js';

export interface TranscriptionRequest extends ProviderAuth {
  baseUrl: string;
  apiKey?: string | undefined;
  model: string;
  /** The utterance as a WAV file. */
  audio: Buffer;
}

const TRANSCRIPTION_TIMEOUT_MS = 60_000;

/**
 * The text of one utterance from an OpenAI-compatible transcription server
 * (`POST <base>/audio/transcriptions`, as faster-whisper servers, LocalAI and
 * vLLM offer it). Like the model listing, it reaches only the address given,
 * follows no redirect and hands back only the text.
 */
export async function transcribe(
  request: TranscriptionRequest,
  fetchImpl: Fetch = fetch,
): Promise<Result<string>> {
  const base = parseHttpUrl(request.baseUrl);
  if (!base.ok) return fail(`The transcription server's address is not usable: ${base.error}.`);
  const { headers, query } = keyPlacement(request, request.apiKey?.trim() || undefined);
  const url = new URL(`${base.value}/audio/transcriptions`);
  for (const [name, value] of Object.entries(query)) url.searchParams.set(name, value);
  const form = new FormData();
  form.append('file', new Blob([request.audio], { type: 'audio/wav' }), 'audio.wav');
  form.append('model', request.model);
  form.append('response_format', 'json');
  let reply: Response;
  try {
    reply = await fetchImpl(url, {
      method: 'POST',
      headers,
      body: form,
      redirect: 'error',
      signal: AbortSignal.timeout(TRANSCRIPTION_TIMEOUT_MS),
    });
  } catch (error) {
    const cause = error instanceof Error && error.cause ? error.cause : error;
    return fail(`Could not reach the transcription server at ${base.value}: ${errorText(cause)}.`);
  }
  const text = await reply.text().catch(() => '');
  if (!reply.ok) {
    const said = serverWords(text);
    return fail(
      `The transcription server refused the audio (${reply.status}${reply.statusText ? ` ${reply.statusText}` : ''})${said ? `: ${said}` : '.'}`,
    );
  }
  try {
    const parsed = JSON.parse(text) as { text?: unknown };
    if (typeof parsed.text === 'string') return ok(parsed.text.trim());
  } catch {
    // Some servers answer with the bare text whatever was asked.
  }
  return ok(text.trim());
}
