import { withSidecarToken } from '../sidecar';

// Requests to the agent server: JSON in, with the host's access token when it
// has one (the sidecar refuses requests without it).

export const CHAT_STREAM_PATH = '/api/chat/stream';
export const CHAT_CONFIRM_PATH = '/api/chat/confirm';

/** `fetch`, or a fake of it in tests. */
export type Send = (url: string, init: RequestInit) => Promise<Response>;

const JSON_HEADERS = { 'Content-Type': 'application/json' };

export function postJson(
  send: Send,
  url: string,
  body: unknown,
  token: string | null,
  signal: AbortSignal,
): Promise<Response> {
  return send(url, {
    method: 'POST',
    headers: withSidecarToken(JSON_HEADERS, token),
    body: JSON.stringify(body),
    signal,
  });
}
