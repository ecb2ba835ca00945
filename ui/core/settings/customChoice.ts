import { loadSettingsFromStorage } from './store';
import { awaitListing } from './awaitedListing';
import { customProviderKey, findCustomProvider } from './customProviders';
import { listCustomModels } from './customModels';
import type { SettingsChange } from './edits';
import { modelsFailed, modelsListed, withinListingTime } from './providerChoice';
import type { AppSettings, ProviderConfig } from './types';

// The model list of the chosen custom provider. Its key (if any) is with the
// host, so there is nothing to submit: choosing the provider, or saving it,
// lists its models at once.

export type ListModels = (
  provider: ProviderConfig,
  key: string,
  signal: AbortSignal,
) => Promise<string[]>;

const throughAgent: ListModels = (provider, key, signal) =>
  listCustomModels(provider, key, { signal });

/**
 * Lists the models of the chosen provider when it is a custom one, and picks
 * the first when none is chosen or typed; an answer that comes after the
 * user chose another provider is dropped.
 */
export async function listChosenCustomModels(
  apply: (change: SettingsChange) => AppSettings,
  list: ListModels = throughAgent,
  readKey: (id: string) => Promise<string> = customProviderKey,
): Promise<void> {
  const { selectedProvider: chosen, apiKey } = loadSettingsFromStorage();
  const provider = findCustomProvider(chosen);
  if (!provider) return;
  // The record's loading flag follows what this page awaits.
  const listingEnded = awaitListing(chosen, apiKey);
  apply((current) =>
    current.selectedProvider === chosen
      ? { isLoadingModels: true, modelsFetchError: null, availableModels: [] }
      : {},
  );
  let outcome: (current: AppSettings) => Partial<AppSettings>;
  try {
    const key = await readKey(chosen);
    const models = await withinListingTime((signal) => list(provider, key, signal));
    outcome = (current) => {
      const listed = modelsListed(current, models);
      // A server's first model beats a question sent with none it knows.
      if (!listed.selectedModel && !current.customModel.trim() && models.length > 0) {
        listed.selectedModel = models[0];
      }
      return listed;
    };
  } catch (error) {
    outcome = () => modelsFailed(error);
  } finally {
    listingEnded();
  }
  apply((current) => (current.selectedProvider === chosen ? outcome(current) : {}));
}
