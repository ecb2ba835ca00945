import { loadPageSettings, type BuiltInProviderId } from '../runtimeSettings';
import { isPlainObject } from '../storage';
import { getNestedValue } from './nestedValue';
import { providers } from './providerTable';
import { getProviderById } from './providers';
import type { AppSettings, ProviderConfig } from './types';

// Listing a provider's models, and what the model field suggests when there
// is no list.

/** Plain string order by UTF-16 code units, the same on every locale. */
const byCodeUnits = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/** Where the key goes; a key the auth type has no place for is not sent. */
function authorise(provider: ProviderConfig, url: string, key: string) {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  switch (provider.authType) {
    case 'bearer':
      headers.Authorization = `Bearer ${key}`;
      break;
    case 'x-api-key':
      headers['x-api-key'] = key;
      break;
    case 'x-goog-api-key':
      headers['x-goog-api-key'] = key;
      break;
    case 'custom-header':
      if (provider.customHeaderName) headers[provider.customHeaderName] = key;
      break;
    case 'query':
      // As the provider table describes it: appended as typed, even after an
      // existing query.
      if (provider.authParam) url = `${url}?${provider.authParam}=${key}`;
      break;
  }
  return { url, headers };
}

/**
 * The provider's model ids, sorted; duplicates kept. Rejects with a message
 * meant for the user; `signal` abandons the request.
 */
export async function fetchModels(
  provider: ProviderConfig,
  apiKey: string,
  signal?: AbortSignal,
): Promise<string[]> {
  const listing = provider.models;
  if (!listing) throw new Error('Provider does not support model fetching');
  const { url, headers } = authorise(provider, provider.baseUrl + listing.endpoint, apiKey);
  const response = await fetch(url, { method: listing.method || 'GET', headers, signal });
  if (!response.ok) {
    throw new Error(`Failed to fetch models: ${response.status} ${response.statusText}`);
  }
  const body: unknown = await response.json();
  const list = getNestedValue(body, listing.responsePath) ?? [];
  if (!Array.isArray(list)) throw new Error('Invalid response format: models data is not an array');
  return list
    .map((entry) => (isPlainObject(entry) ? entry[listing.idKey] : undefined))
    .filter((id): id is string => typeof id === 'string' && id !== '')
    .sort(byCodeUnits);
}

/**
 * Each built-in provider's own model, for a question sent with none chosen or
 * typed; all but OpenAI's show in the model field as its placeholder.
 */
const DEFAULT_MODELS: Record<string, string> = {
  openai: 'gpt-4o-mini',
  claude: 'claude-3-sonnet-20240229',
  gemini: 'gemini-pro',
  grok: 'grok-1',
};

/** What the model field offers to type over when it shows no model of its own. */
const ASK_FOR_A_MODEL = 'Enter model name';

/** A custom provider's default model, if it names one. */
function customDefault(providerId: string | undefined): string | undefined {
  const provider = providerId ? getProviderById(providerId) : undefined;
  return provider?.isCustom && provider.defaultModel ? provider.defaultModel : undefined;
}

const builtInDefault = (providerId: string | undefined): string | undefined =>
  providerId !== undefined && Object.hasOwn(DEFAULT_MODELS, providerId)
    ? DEFAULT_MODELS[providerId]
    : undefined;

/** The model field's placeholder for a provider id (a custom one suggests its default). */
export function getPlaceholder(providerId: string | undefined): string {
  // OpenAI's models are listed once its key is in; its field asks for a name.
  const suggested = providerId === 'openai' ? undefined : builtInDefault(providerId);
  return customDefault(providerId) ?? suggested ?? ASK_FOR_A_MODEL;
}

/**
 * The provider's own model, used when a question names none: a custom
 * provider's default, a built-in provider's model, else OpenAI's.
 */
function defaultModelFor(providerId: string | undefined): string {
  return customDefault(providerId) ?? builtInDefault(providerId) ?? DEFAULT_MODELS.openai;
}

const named = (model: unknown): model is string => typeof model === 'string' && model.trim() !== '';

/** The model a question to `providerId` is sent with: chosen, else typed, else the provider's own. */
export function modelForQuestion(settings: Partial<AppSettings>, providerId: string): string {
  const { selectedModel, customModel } = settings;
  if (named(selectedModel)) return selectedModel;
  if (named(customModel)) return customModel;
  return defaultModelFor(providerId);
}

/**
 * The provider as the page should reach it: a built-in provider gets the API
 * base of the run-time settings; custom providers keep their own.
 */
export async function withRuntimeBase(provider: ProviderConfig): Promise<ProviderConfig> {
  if (!providers.includes(provider) || provider.isCustom) return provider;
  const { apiBases } = await loadPageSettings();
  const base = apiBases[provider.id as BuiltInProviderId];
  return base ? { ...provider, baseUrl: base } : provider;
}
