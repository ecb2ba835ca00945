import { AGENT_SERVER_URL } from '../config';
import { streamAnswer } from '../chat/answerStream';
import { buildChatRequest } from '../chat/chatRequest';
import { getSettings } from '../settings/store';
import { storedKeysReady } from '../settings/storedKeys';
import { loadSidecarToken } from '../sidecar';
import type { StreamStep } from './writer';

// Notes are written by the sidecar's notes endpoint rather than asked as a
// chat question: it offers the model no tools (nothing said in a meeting may
// start an e-mail), leaves out the persona and the conversation, and frames
// the transcript as material, with the provider, model and key the user
// chose for questions.

export const NOTES_STREAM_PATH = '/api/notes/stream';

const text = (value: unknown) => (typeof value === 'string' ? value : '');

export function sidecarNotesStream(
  serverUrl = AGENT_SERVER_URL,
  send: (url: string, init: RequestInit) => Promise<Response> = (url, init) => fetch(url, init),
): StreamStep {
  return async (step, onText, signal) => {
    const [token] = await Promise.all([loadSidecarToken(), storedKeysReady()]);
    let error: string | null = null;
    const notes = await streamAnswer({
      serverUrl,
      send,
      token,
      signal,
      path: NOTES_STREAM_PATH,
      body: () => {
        const { apiKey, model, providerId, baseUrl } = buildChatRequest(
          '-',
          getSettings(),
          undefined,
        );
        return { apiKey, model, providerId, baseUrl, ...step };
      },
      onEvent(event) {
        if (typeof event !== 'object' || event === null) return;
        const { type, content, error: failure } = event as Record<string, unknown>;
        if (type === 'token') onText(text(content));
        else if (type === 'error') error ??= text(failure) || text(content) || 'The agent failed.';
      },
    });
    if (error !== null) throw new Error(error);
    if (!signal.aborted && notes.trim() === '')
      throw new Error('The agent returned no notes. Try again.');
    return notes;
  };
}
