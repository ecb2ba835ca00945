import { createHmac } from 'node:crypto';
import type { IncomingMessage } from 'node:http';

// The app's pages send keys and meeting transcripts only to the sidecar that
// their host started. They cannot tell it apart by its address (any program
// may hold the port), so they ask it to prove that it knows the secret the
// host handed it at launch: the page sends a fresh nonce, and only the holder
// of the secret can answer with its MAC. The secret itself never travels.

export const NONCE_HEADER = 'x-quenvar-nonce';
export const PROOF_HEADER = 'X-Quenvar-Proof';

/** Room for 32 random bytes in hex or base64url; a longer value is no nonce of ours. */
const NONCE_PATTERN = /^[A-Za-z0-9_-]{16,128}$/;

/** HMAC-SHA256 of the nonce's text under the launch's secret, in lower-case hex. */
export function proofOf(secret: string, nonce: string): string {
  return createHmac('sha256', secret).update(nonce, 'utf8').digest('hex');
}

/** The nonce the request carries, or undefined when it has none that could be ours. */
export function nonceOf(req: Pick<IncomingMessage, 'headers'>): string | undefined {
  const nonce = req.headers[NONCE_HEADER];
  return typeof nonce === 'string' && NONCE_PATTERN.test(nonce) ? nonce : undefined;
}

/**
 * The header that answers a proof request, or undefined when `req` is none:
 * a GET of `/health` that carries a nonce, to a sidecar that has a secret.
 * Such a request needs no access token: the page asks before it trusts the
 * server with the token.
 */
export function proofReply(
  req: Pick<IncomingMessage, 'headers' | 'method' | 'url'>,
  secret: string | undefined,
): Record<string, string> | undefined {
  if (!secret || req.method !== 'GET') return undefined;
  if ((req.url ?? '/').split('?')[0] !== '/health') return undefined;
  const nonce = nonceOf(req);
  return nonce === undefined ? undefined : { [PROOF_HEADER]: proofOf(secret, nonce) };
}
