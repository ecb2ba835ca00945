import { listChosenCustomModels, type ListModels } from './customChoice';
import {
  customProviderRecord,
  newCustomProviderId,
  removeCustomProvider,
  saveCustomProvider,
  type CustomProviderDraft,
} from './customProviders';
import type { SettingsChange } from './edits';
import { chooseProvider } from './keyEdits';
import { providerChosen } from './providerChoice';
import { loadCustomProvidersFromStorage } from './providers';
import { providers } from './providerTable';
import { loadSettingsFromStorage } from './store';
import type { AppSettings } from './types';

type Apply = (change: SettingsChange) => AppSettings;

/**
 * Saves a new provider (no `id`) or an edited one, then makes it the chosen
 * provider and starts listing its models: saving a server means wanting to
 * use it. Rejects with a text for the form when the host could not keep its
 * key; resolves without waiting for the list.
 */
export async function saveProviderDraft(
  draft: CustomProviderDraft,
  id: string | undefined,
  apply: Apply,
  now: number = Date.now(),
  list?: ListModels,
): Promise<void> {
  const taken = [...providers, ...loadCustomProvidersFromStorage()].map((p) => p.id);
  const record = customProviderRecord(id ?? newCustomProviderId(draft.name, now, taken), draft);
  await saveCustomProvider(record, draft.apiKey, id !== undefined);
  const settings = loadSettingsFromStorage();
  if (settings.selectedProvider !== record.id) {
    const failure = await chooseProvider(settings, record.id, apply);
    if (failure) console.warn('[ui] The previous provider key was not removed:', failure);
  }
  void listChosenCustomModels(apply, list);
}

/**
 * Removes a provider and its key; when it was the chosen one, no provider is
 * chosen, and speech goes back to OpenAI's service when it transcribed.
 */
export async function removeProvider(id: string, apply: Apply): Promise<void> {
  await removeCustomProvider(id);
  apply((current) => ({
    ...(current.selectedProvider === id ? providerChosen('') : {}),
    ...(current.transcriptionProvider === id ? { transcriptionProvider: '' } : {}),
  }));
}
