import { postJson, type Send } from '../chat/agentPost';
import { requestSidecar } from '../chat/sidecarRequest';
import { AGENT_SERVER_URL } from '../config';
import { customProviderKey, findCustomProvider } from '../settings/customProviders';
import type { AppSettings, ProviderConfig } from '../settings/types';
import { loadSidecarToken, refusalText } from '../sidecar';
import { sidecarReady } from '../sidecarStatus';
import { encodeWav } from './wav';

// Transcription at the user's own OpenAI-compatible server (a local whisper
// server), chosen in the quick settings. The audio goes through the agent,
// as a custom provider's model listing does, so the page's content policy
// need not name the server.

export const TRANSCRIBE_PATH = '/api/transcribe';
/** What a whisper server is asked for when the user names no model. */
export const DEFAULT_SERVER_TRANSCRIPTION_MODEL = 'whisper-1';

export interface TranscriptionServer {
  provider: ProviderConfig;
  model: string;
}

/** The user's own transcription server, when one is chosen and still saved. */
export function chosenTranscriptionServer(
  settings: Partial<AppSettings> | null,
): TranscriptionServer | null {
  const id = settings?.transcriptionProvider;
  const provider = id ? findCustomProvider(id) : undefined;
  if (!provider) return null;
  const model = settings?.transcriptionModel?.trim() || DEFAULT_SERVER_TRANSCRIPTION_MODEL;
  return { provider, model };
}

function base64Of(bytes: ArrayBuffer): string {
  const view = new Uint8Array(bytes);
  let binary = '';
  // In pieces: one call with every byte as an argument overflows the stack.
  for (let at = 0; at < view.length; at += 0x8000) {
    binary += String.fromCharCode(...view.subarray(at, at + 0x8000));
  }
  return btoa(binary);
}

export interface ServerTranscriptionOptions {
  signal?: AbortSignal;
  serverUrl?: string;
  send?: Send;
}

/** The transcript of `samples` (16 kHz mono), trimmed; rejects with the server's refusal. */
export async function transcribeAtServer(
  samples: Float32Array,
  server: TranscriptionServer,
  {
    signal = new AbortController().signal,
    serverUrl = AGENT_SERVER_URL,
    send = (url, init) => fetch(url, init),
  }: ServerTranscriptionOptions = {},
): Promise<string> {
  const { provider, model } = server;
  const [key, token] = await Promise.all([
    customProviderKey(provider.id),
    loadSidecarToken(),
    sidecarReady(signal),
  ]);
  const body = {
    baseUrl: provider.baseUrl,
    authType: provider.authType,
    ...(provider.customHeaderName ? { customHeaderName: provider.customHeaderName } : {}),
    ...(provider.authParam ? { authParam: provider.authParam } : {}),
    ...(key ? { apiKey: key } : {}),
    model,
    audio: base64Of(encodeWav(samples)),
  };
  const url = serverUrl + TRANSCRIBE_PATH;
  const reply = await requestSidecar(() => postJson(send, url, body, token, signal), {
    serverUrl,
    signal,
    send,
  });
  if (!reply.ok) {
    throw new Error(
      `Transcription failed: ${(await refusalText(reply)) ?? `the assistant answered ${reply.status}`}`,
    );
  }
  const answer: unknown = await reply.json();
  const text =
    typeof answer === 'object' && answer !== null ? (answer as { text?: unknown }).text : '';
  return typeof text === 'string' ? text.trim() : '';
}
