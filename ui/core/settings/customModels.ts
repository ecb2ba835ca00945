import { postJson, type Send } from '../chat/agentPost';
import { requestSidecar } from '../chat/sidecarRequest';
import { AGENT_SERVER_URL } from '../config';
import { loadSidecarToken, refusalText } from '../sidecar';
import { sidecarReady } from '../sidecarStatus';
import type { ProviderConfig } from './types';

// A custom provider's models, listed by the agent rather than by this page:
// the page's content policy then need not name every server a user adds.
// The agent lists only for the address given here, which is always one the
// user typed (a saved provider, or the one being tested in the form).

export const LIST_MODELS_PATH = '/api/providers/models';

export interface ListingOptions {
  signal: AbortSignal;
  serverUrl?: string;
  send?: Send;
}

/** The body the agent takes: where the server is and how its key goes. */
export function listingRequest(provider: ProviderConfig, key: string) {
  return {
    baseUrl: provider.baseUrl,
    authType: provider.authType,
    ...(provider.customHeaderName ? { customHeaderName: provider.customHeaderName } : {}),
    ...(provider.authParam ? { authParam: provider.authParam } : {}),
    ...(key.trim() ? { apiKey: key.trim() } : {}),
  };
}

/** The provider's model ids, sorted; rejects with the server's refusal in plain words. */
export async function listCustomModels(
  provider: ProviderConfig,
  key: string,
  { signal, serverUrl = AGENT_SERVER_URL, send = (url, init) => fetch(url, init) }: ListingOptions,
): Promise<string[]> {
  await sidecarReady(signal);
  const token = await loadSidecarToken();
  const url = serverUrl + LIST_MODELS_PATH;
  const reply = await requestSidecar(
    () => postJson(send, url, listingRequest(provider, key), token, signal),
    { serverUrl, signal, send },
  );
  if (!reply.ok) {
    throw new Error(
      (await refusalText(reply)) ?? `The model list could not be had (${reply.status}).`,
    );
  }
  const body: unknown = await reply.json();
  const models =
    typeof body === 'object' && body !== null ? (body as { models?: unknown }).models : undefined;
  if (!Array.isArray(models)) throw new Error('The assistant answered without a model list.');
  return models.filter((id): id is string => typeof id === 'string' && id !== '');
}
