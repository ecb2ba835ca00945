import { getSidecarProofKey, getSidecarToken } from './commands';

// The agent sidecar can be started with an access token (the host makes a
// new one at each start) and then refuses every request without it. The page
// asks the host once. A host without the command (older builds, tests, a
// plain browser) or without a token means none is sent, which a sidecar
// started without one accepts.

export const SIDECAR_TOKEN_HEADER = 'X-Quenvar-Token';
/** `EventSource` cannot set headers: the design relay takes the token in its query instead. */
export const SIDECAR_TOKEN_QUERY = 'token';

let cached: Promise<string | null> | undefined;

/** The sidecar's access token, or null for none. Asked of the host once per page; never rejects. */
export function loadSidecarToken(): Promise<string | null> {
  cached ??= getSidecarToken().then(
    (token) => (typeof token === 'string' && token !== '' ? token : null),
    (error: unknown) => {
      console.warn('[ui] No sidecar access token from the host, sending none:', error);
      return null;
    },
  );
  return cached;
}

let cachedProofKey: Promise<string | null> | undefined;

/**
 * The secret the host's sidecar proves itself with (secrets/sidecarProof.ts),
 * or null when the host has none to check against (older builds, tests, a
 * plain browser). Asked of the host once per page; never rejects.
 */
export function loadSidecarProofKey(): Promise<string | null> {
  cachedProofKey ??= getSidecarProofKey().then(
    (key) => (typeof key === 'string' && key !== '' ? key : null),
    (error: unknown) => {
      console.warn('[ui] No sidecar proof key from the host, checking nothing:', error);
      return null;
    },
  );
  return cachedProofKey;
}

/** Forgets the cached token and proof key (tests). */
export function forgetSidecarToken(): void {
  cached = undefined;
  cachedProofKey = undefined;
}

/** `headers` with the token header added when there is a token. */
export function withSidecarToken(
  headers: Record<string, string>,
  token: string | null,
): Record<string, string> {
  return token === null ? headers : { ...headers, [SIDECAR_TOKEN_HEADER]: token };
}

/** `url` with the token as its query parameter when there is a token. */
export function withSidecarTokenQuery(url: string, token: string | null): string {
  if (token === null) return url;
  const separator = url.includes('?') ? '&' : '?';
  return `${url}${separator}${SIDECAR_TOKEN_QUERY}=${encodeURIComponent(token)}`;
}

/**
 * The text of a refusal's JSON body (`{"error": "..."}`), or null when it has
 * none. Reads the body; never rejects.
 */
export async function refusalText(reply: Response): Promise<string | null> {
  try {
    const body: unknown = await reply.json();
    const text =
      typeof body === 'object' && body !== null ? (body as { error?: unknown }).error : undefined;
    return typeof text === 'string' && text.trim() !== '' ? text : null;
  } catch {
    return null;
  }
}
