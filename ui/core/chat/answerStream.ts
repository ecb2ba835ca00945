import { refusalText } from '../sidecar';
import { sidecarReady } from '../sidecarStatus';
import { CHAT_STREAM_PATH, postJson, type Send } from './agentPost';
import type { ChatRequest } from './chatRequest';
import { badReplyMessage, noAnswerMessage, requestSidecar } from './sidecarRequest';
import { readSseEvents } from './sseReader';
import { tokenText } from './streamEvents';

export interface AnswerStreamRequest {
  /** The agent server's base address. */
  serverUrl: string;
  send: Send;
  token: string | null;
  signal: AbortSignal;
  /**
   * Built once the sidecar is ready, not before: a turn stored while the
   * question waited belongs in the history it sends.
   */
  body: () => ChatRequest | object;
  /** The agent's streaming path; the chat's unless given. */
  path?: string;
  /** Each event of the stream, as it arrives. */
  onEvent: (event: unknown) => void;
}

/**
 * The answer's text, once the agent's stream has ended. Rejects with a text
 * for the user when the answer cannot be had; an abort rejects or resolves
 * early, and the caller tells it by its signal.
 */
export async function streamAnswer(request: AnswerStreamRequest): Promise<string> {
  const { serverUrl, signal } = request;
  // While the host still prepares the sidecar the question waits for it.
  await sidecarReady(signal);
  signal.throwIfAborted();
  const url = serverUrl + (request.path ?? CHAT_STREAM_PATH);
  console.log('[ui] Connecting to sidecar:', url);
  const body = request.body();
  const reply = await requestSidecar(
    () => postJson(request.send, url, body, request.token, signal),
    { serverUrl, signal, send: request.send },
  );
  console.log('[ui] Sidecar response status:', reply.status, reply.statusText);
  if (!reply.ok || !reply.body) {
    // The panel says what went wrong; the agent's reason goes to the log.
    const reason = reply.ok ? null : await refusalText(reply);
    if (reason) console.error('[ui] Sidecar refused the request:', reason);
    throw new Error(badReplyMessage(serverUrl, reply));
  }
  let answer = '';
  await readSseEvents(
    reply.body,
    (event) => {
      answer += tokenText(event);
      request.onEvent(event);
    },
    signal,
  ).catch((error: unknown) => {
    // The connection broke mid-answer (a network error is a TypeError).
    // Part of the answer may be shown already: it is not asked again.
    if (!(error instanceof TypeError)) throw error;
    throw new Error(noAnswerMessage(serverUrl, error), { cause: error });
  });
  if (!signal.aborted) console.log('[ui] Stream finished. Response length:', answer.length);
  return answer;
}
