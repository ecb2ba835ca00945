import { loadPageSettings, type BuiltInProviderId } from '../runtimeSettings';
import { isPlainObject } from '../storage';
import { getNestedValue } from './nestedValue';
import { providers } from './providerTable';
import { getProviderById } from './providers';
import type { ProviderConfig } from './types';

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
 * meant for the user.
 */
export async function fetchModels(provider: ProviderConfig, apiKey: string): Promise<string[]> {
  const listing = provider.models;
  if (!listing) throw new Error('Provider does not support model fetching');
  const { url, headers } = authorise(provider, provider.baseUrl + listing.endpoint, apiKey);
  const response = await fetch(url, { method: listing.method || 'GET', headers });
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

/** The model field's placeholder for a provider id (a custom one suggests its default). */
export function getPlaceholder(providerId: string | undefined): string {
  const provider = providerId ? getProviderById(providerId) : undefined;
  if (provider?.isCustom && provider.defaultModel) return provider.defaultModel;
  switch (providerId) {
    case 'claude':
      return 'claude-3-sonnet-20240229';
    case 'gemini':
      return 'gemini-pro';
    case 'grok':
      return 'grok-1';
    default:
      return 'Enter model name';
  }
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
