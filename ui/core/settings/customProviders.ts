import { deleteKey, readKey, storeKey } from '../secrets/keyVault';
import { STORAGE_KEYS } from './keys';
import { loadCustomProvidersFromStorage } from './providers';
import type { AuthType, ProviderConfig } from './types';

// The user's own OpenAI-compatible servers (a local llama.cpp, Ollama, vLLM,
// LM Studio, a company gateway), kept as provider records under
// "custom_providers". Their keys are optional and live with the host, under
// an id of their own: choosing another provider forgets the chosen
// provider's key, which must not happen to a saved server's.

/** The auth types a custom provider can use (Gemini's own header is for Gemini). */
export const CUSTOM_AUTH_TYPES: readonly AuthType[] = [
  'bearer',
  'x-api-key',
  'custom-header',
  'query',
];

/** What the user types for a custom provider. */
export interface CustomProviderDraft {
  name: string;
  baseUrl: string;
  authType: AuthType;
  /** Header name for "custom-header", parameter name for "query". */
  authName: string;
  /** Optional; a local server usually needs none. */
  apiKey: string;
}

export const emptyDraft = (): CustomProviderDraft => ({
  name: '',
  baseUrl: '',
  authType: 'bearer',
  authName: '',
  apiKey: '',
});

/** The draft of a saved provider, its key not included (the host keeps it). */
export const draftOf = (provider: ProviderConfig): CustomProviderDraft => ({
  name: provider.name,
  baseUrl: provider.baseUrl,
  authType: provider.authType,
  authName:
    provider.authType === 'custom-header'
      ? (provider.customHeaderName ?? '')
      : provider.authType === 'query'
        ? (provider.authParam ?? '')
        : '',
  apiKey: '',
});

/** The host's id for a custom provider's key. */
export const customKeyId = (providerId: string) => `custom:${providerId}`;

/**
 * The base address as the agent uses it: an http(s) address without a
 * trailing slash, with "/v1" added when the user gave only the server
 * (OpenAI-compatible servers answer under it). Null when it is not one.
 */
export function normaliseBaseUrl(text: string): string | null {
  let url: URL;
  try {
    url = new URL(text.trim());
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  if (url.username || url.password || url.search || url.hash) return null;
  const path = url.pathname.replace(/\/+$/, '');
  return `${url.origin}${path === '' ? '/v1' : path}`;
}

const HEADER_NAME = /^[!#$%&'*+.^_`|~0-9A-Za-z-]+$/;

/** What keeps the draft from being saved or tested, in the form's words; null when nothing. */
export function draftProblem(draft: CustomProviderDraft): string | null {
  if (!draft.name.trim()) return 'Give the provider a name.';
  if (!draft.baseUrl.trim()) return 'Enter the base address of the server.';
  if (normaliseBaseUrl(draft.baseUrl) === null) {
    return 'The base address must be an http:// or https:// address, such as http://localhost:11434/v1, without a user name, query or fragment.';
  }
  if (draft.authType === 'custom-header' && !HEADER_NAME.test(draft.authName.trim())) {
    return 'Enter the name of the header that carries the key.';
  }
  if (draft.authType === 'query' && !draft.authName.trim()) {
    return 'Enter the name of the query parameter that carries the key.';
  }
  return null;
}

const slug = (name: string) =>
  name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 32) || 'server';

/** A new id, never one a built-in or another stored provider has. */
export function newCustomProviderId(name: string, now: number, taken: readonly string[]): string {
  const base = `custom-${slug(name)}-${now.toString(36)}`;
  let id = base;
  for (let n = 2; taken.includes(id); n++) id = `${base}-${n}`;
  return id;
}

/** The provider record for a valid draft. */
export function customProviderRecord(id: string, draft: CustomProviderDraft): ProviderConfig {
  const authName = draft.authName.trim();
  return {
    id,
    name: draft.name.trim(),
    baseUrl: normaliseBaseUrl(draft.baseUrl) ?? draft.baseUrl.trim(),
    chatEndpoint: '/chat/completions',
    authType: draft.authType,
    ...(draft.authType === 'custom-header' ? { customHeaderName: authName } : {}),
    ...(draft.authType === 'query' ? { authParam: authName } : {}),
    defaultModel: '',
    response: { contentPath: 'choices[0].message.content', usagePath: 'usage' },
    input: {
      text: {
        placement: 'messages array (as string content in user/assistant messages)',
        exampleStructure: { role: 'user', content: 'Your text message here' },
      },
      image: { type: 'url_or_base64', placement: '', exampleStructure: {} },
    },
    models: { endpoint: '/models', method: 'GET', responsePath: 'data', idKey: 'id' },
    isCustom: true,
  };
}

function writeCustomProviders(list: ProviderConfig[]): void {
  localStorage.setItem(STORAGE_KEYS.CUSTOM_PROVIDERS, JSON.stringify(list));
}

/**
 * Stores the provider (replacing one of the same id in its place) and its
 * key: a key typed keeps it, `keepKey` keeps the one the host has, anything
 * else removes it. Rejects with a text for the form when the host fails; the
 * record is then not stored either.
 */
export async function saveCustomProvider(
  record: ProviderConfig,
  key: string,
  keepKey: boolean,
): Promise<void> {
  const keyId = customKeyId(record.id);
  if (key.trim()) await storeKey(keyId, key.trim());
  else if (!keepKey) await forgetKeyIfAny(keyId);
  const list = loadCustomProvidersFromStorage();
  const at = list.findIndex((provider) => provider.id === record.id);
  if (at >= 0) list[at] = record;
  else list.push(record);
  writeCustomProviders(list);
}

/** Removes the provider and its key. */
export async function removeCustomProvider(id: string): Promise<void> {
  writeCustomProviders(loadCustomProvidersFromStorage().filter((provider) => provider.id !== id));
  await forgetKeyIfAny(customKeyId(id));
}

async function forgetKeyIfAny(id: string): Promise<void> {
  try {
    await deleteKey(id);
  } catch (error) {
    // Outside the app there is no keyring, and so no key to forget either.
    console.warn('[ui] Could not remove a custom provider key:', error);
  }
}

/** The saved key of a custom provider; '' when it has none or it cannot be read. */
export async function customProviderKey(id: string): Promise<string> {
  try {
    return (await readKey(customKeyId(id))) ?? '';
  } catch (error) {
    console.warn('[ui] Could not read a custom provider key:', error);
    return '';
  }
}

/** The stored custom provider with this id (a hand-written one included), or undefined. */
export const findCustomProvider = (id: string): ProviderConfig | undefined =>
  loadCustomProvidersFromStorage().find((provider) => provider.id === id);
