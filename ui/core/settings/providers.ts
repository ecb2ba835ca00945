import { isPlainObject } from '../storage';
import { STORAGE_KEYS } from './keys';
import { providers } from './providerTable';
import type { ProviderConfig } from './types';

/** The providers stored under "custom_providers"; empty when absent or unreadable. */
export function loadCustomProvidersFromStorage(): ProviderConfig[] {
  try {
    const raw = localStorage.getItem(STORAGE_KEYS.CUSTOM_PROVIDERS);
    if (raw === null) return [];
    const parsed: unknown = JSON.parse(raw);
    if (!Array.isArray(parsed)) throw new Error('custom providers are not a list');
    return parsed.filter(
      (entry): entry is ProviderConfig => isPlainObject(entry) && typeof entry.id === 'string',
    );
  } catch (error) {
    console.error('Failed to load custom providers from localStorage:', error);
    return [];
  }
}

/** A custom provider with this id, else the built-in one; a custom one hides a built-in. */
export function getProviderById(id: string): ProviderConfig | undefined {
  return (
    loadCustomProvidersFromStorage().find((provider) => provider.id === id) ??
    providers.find((provider) => provider.id === id)
  );
}
