// Whether the server on the sidecar's port is the sidecar this host started.
// The host gave that sidecar a secret at launch and gives it to its pages
// too; the page sends a fresh random nonce, and only the holder of the
// secret can answer with HMAC-SHA256(secret, nonce). The secret never goes
// into a request, and a proof seen once is worth nothing for the next nonce.

export const NONCE_HEADER = 'X-Quenvar-Nonce';
export const PROOF_HEADER = 'X-Quenvar-Proof';
/** The route that answers a nonce; it needs no access token. */
export const PROOF_PATH = '/health';

const encoder = new TextEncoder();

const toHex = (bytes: Uint8Array) =>
  Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');

/** 32 random bytes in hex. */
export function newNonce(): string {
  return toHex(crypto.getRandomValues(new Uint8Array(32)));
}

function fromHex(hex: string): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(hex.length / 2);
  for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(hex.slice(i * 2, i * 2 + 2), 16);
  return bytes;
}

/** Whether `proof` is the MAC of `nonce` under `secret` (a missing or malformed one is not). */
export async function proofMatches(
  secret: string,
  nonce: string,
  proof: string | null,
): Promise<boolean> {
  if (proof === null || !/^[0-9a-f]{64}$/i.test(proof)) return false;
  const key = await crypto.subtle.importKey(
    'raw',
    encoder.encode(secret),
    { name: 'HMAC', hash: 'SHA-256' },
    false,
    ['verify'],
  );
  // verify compares in constant time.
  return crypto.subtle.verify('HMAC', key, fromHex(proof.toLowerCase()), encoder.encode(nonce));
}

/** `fetch`, or a fake of it in tests. */
export type Send = (url: string, init: RequestInit) => Promise<Response>;

/**
 * Whether the server at `serverUrl` proves it holds `secret`. Rejects as
 * `send` does when nothing answers.
 */
export async function provesSecret(
  serverUrl: string,
  secret: string,
  send: Send,
  signal: AbortSignal,
): Promise<boolean> {
  const nonce = newNonce();
  const reply = await send(serverUrl + PROOF_PATH, {
    method: 'GET',
    headers: { [NONCE_HEADER]: nonce },
    signal,
  });
  // Only the header counts; the body is not needed.
  void reply.body?.cancel().catch(() => {});
  return proofMatches(secret, nonce, reply.headers.get(PROOF_HEADER));
}
