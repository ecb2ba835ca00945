import { createHash, timingSafeEqual } from 'node:crypto';
import type { IncomingMessage } from 'node:http';

export const TOKEN_HEADER = 'x-quenvar-token';
export const TOKEN_QUERY = 'token';

/**
 * Whether the request carries the shared token: in the header, or, on paths
 * listed for it, in the query (for clients that cannot set headers). Both
 * sides are hashed first so the comparison takes the same time whatever the
 * length or content of the guess.
 */
export function hasAccessToken(
  req: Pick<IncomingMessage, 'headers' | 'url'>,
  token: string,
  queryTokenPaths: ReadonlySet<string>,
): boolean {
  const header = req.headers[TOKEN_HEADER];
  if (typeof header === 'string' && sameSecret(header, token)) return true;
  const url = req.url ?? '/';
  const query = url.indexOf('?');
  if (query < 0 || !queryTokenPaths.has(url.slice(0, query))) return false;
  const given = new URLSearchParams(url.slice(query + 1)).get(TOKEN_QUERY);
  return given !== null && sameSecret(given, token);
}

function sameSecret(given: string, expected: string): boolean {
  const digest = (text: string) => createHash('sha256').update(text, 'utf8').digest();
  return timingSafeEqual(digest(given), digest(expected));
}
