import type { IncomingMessage } from 'node:http';

/**
 * Decides whether a request may reach the sidecar at all.
 *
 * The sidecar drives a model with the user's keys and Google account, so a page
 * open in the user's ordinary browser must not be able to call it: requests
 * carrying an Origin outside the app's own are refused, and so are requests
 * whose Host is not this loopback listener (a DNS-rebound name would otherwise
 * pass as same-origin). Requests without Origin come from local tools, not
 * from web pages, and are let through.
 */
export type GuardDecision =
  | { kind: 'allow'; corsOrigin: string | undefined }
  | { kind: 'preflight'; corsOrigin: string }
  | { kind: 'refuse'; reason: string };

export function checkRequest(
  req: Pick<IncomingMessage, 'headers' | 'method'>,
  allowedOrigins: ReadonlySet<string>,
  port: number,
): GuardDecision {
  if (!isLoopbackHost(req.headers.host, port)) {
    return { kind: 'refuse', reason: 'Host header must name this loopback server' };
  }
  const origin = req.headers.origin;
  if (origin === undefined) return { kind: 'allow', corsOrigin: undefined };
  if (!allowedOrigins.has(origin.toLowerCase())) {
    return { kind: 'refuse', reason: 'Origin not allowed' };
  }
  if (req.method === 'OPTIONS') return { kind: 'preflight', corsOrigin: origin };
  return { kind: 'allow', corsOrigin: origin };
}

function isLoopbackHost(host: string | undefined, port: number): boolean {
  if (host === undefined) return false;
  const normalized = host.toLowerCase();
  return normalized === `127.0.0.1:${port}` || normalized === `localhost:${port}`;
}

/** Headers that let the app's own origin read the response. */
export function corsHeaders(origin: string): Record<string, string> {
  return {
    'Access-Control-Allow-Origin': origin,
    // The page reads the proof that this is its own sidecar (sidecar-proof.ts).
    'Access-Control-Expose-Headers': 'X-Quenvar-Proof',
    Vary: 'Origin',
  };
}

export function preflightHeaders(origin: string): Record<string, string> {
  return {
    ...corsHeaders(origin),
    'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
    'Access-Control-Allow-Headers': 'Content-Type, X-Quenvar-Token, X-Quenvar-Nonce',
    'Access-Control-Max-Age': '600',
  };
}
