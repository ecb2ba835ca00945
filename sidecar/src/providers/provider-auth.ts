import { z } from 'zod';

/** How a custom provider takes its key, as the settings' provider records name it. */
export const authTypeSchema = z.enum(['bearer', 'x-api-key', 'custom-header', 'query']);
export type AuthType = z.infer<typeof authTypeSchema>;

export interface ProviderAuth {
  authType?: AuthType | undefined;
  /** Header name for "custom-header". */
  customHeaderName?: string | undefined;
  /** Query parameter name for "query". */
  authParam?: string | undefined;
}

/** A header name as HTTP allows it; anything else would let a value split the request. */
const TOKEN = /^[!#$%&'*+.^_`|~0-9A-Za-z-]+$/;

/**
 * Where the key goes for one request. No key, no placement: a local server
 * that needs none gets none. A placement whose name is missing or unusable
 * sends the key nowhere rather than somewhere unexpected.
 */
export function keyPlacement(
  auth: ProviderAuth,
  apiKey: string | undefined,
): { headers: Record<string, string>; query: Record<string, string> } {
  const headers: Record<string, string> = {};
  const query: Record<string, string> = {};
  if (apiKey === undefined || apiKey === '') return { headers, query };
  switch (auth.authType ?? 'bearer') {
    case 'bearer':
      headers.authorization = `Bearer ${apiKey}`;
      break;
    case 'x-api-key':
      headers['x-api-key'] = apiKey;
      break;
    case 'custom-header':
      if (auth.customHeaderName && TOKEN.test(auth.customHeaderName)) {
        headers[auth.customHeaderName.toLowerCase()] = apiKey;
      }
      break;
    case 'query':
      if (auth.authParam) query[auth.authParam] = apiKey;
      break;
  }
  return { headers, query };
}
