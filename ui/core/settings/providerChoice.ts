import { storeKey } from '../secrets/keyVault';
import { awaitListing } from './awaitedListing';
import { holdKey } from './heldKeys';
import { keyIdFor } from './keyIds';
import { fetchModels, withRuntimeBase } from './models';
import { getProviderById } from './providers';
import type { SettingsChange } from './edits';
import type { AppSettings, ProviderConfig } from './types';

// What the provider, key and model controls do to the settings record. Each
// function answers the fields to change; the caller merges and saves them.

const NO_LISTING: Partial<AppSettings> = {
  availableModels: [],
  isLoadingModels: false,
  modelsFetchError: null,
};

/** A new provider forgets the key and the models, even when it is the previous one again. */
export function providerChosen(id: string): Partial<AppSettings> {
  const provider = getProviderById(id);
  return {
    ...NO_LISTING,
    selectedProvider: provider?.id ?? id,
    apiKey: '',
    isApiKeySubmitted: false,
    selectedModel: '',
    customModel: provider?.isCustom ? provider.defaultModel || '' : '',
  };
}

export function apiKeyRemoved(): Partial<AppSettings> {
  return {
    ...NO_LISTING,
    apiKey: '',
    isApiKeySubmitted: false,
    selectedModel: '',
    customModel: '',
  };
}

/** Listed Gemini ids carry "models/"; the stored choice does not. */
export const modelChosen = (id: string): Partial<AppSettings> => ({
  selectedModel: id.replace('models/', ''),
});

export const modelTyped = (text: string): Partial<AppSettings> => ({ customModel: text });

/** A listing came back: a chosen model that is no longer listed is forgotten. */
export function modelsListed(settings: AppSettings, models: string[]): Partial<AppSettings> {
  return {
    isLoadingModels: false,
    availableModels: models,
    modelsFetchError: null,
    selectedModel: models.includes(settings.selectedModel) ? settings.selectedModel : '',
  };
}

export function modelsFailed(error: unknown): Partial<AppSettings> {
  const message = error instanceof Error ? error.message : error ? String(error) : '';
  return {
    isLoadingModels: false,
    availableModels: [],
    modelsFetchError: message || 'Failed to fetch models',
  };
}

/**
 * Marks the key submitted and tells whether a model listing should follow
 * (null: nothing happens, a blank key or an unknown provider).
 */
export function keySubmission(
  settings: AppSettings,
): { change: Partial<AppSettings>; listing: ProviderConfig | null } | null {
  const provider = getProviderById(settings.selectedProvider);
  if (!settings.apiKey.trim() || !provider) return null;
  const change: Partial<AppSettings> = { ...NO_LISTING, isApiKeySubmitted: true };
  if (provider.models && !provider.isCustom) {
    return { change: { ...change, isLoadingModels: true }, listing: provider };
  }
  if (provider.isCustom && provider.defaultModel && !settings.customModel) {
    change.customModel = provider.defaultModel;
  }
  return { change, listing: null };
}

/** How long the model field stays locked waiting for a listing. */
const MODEL_LISTING_TIMEOUT_MS = 15_000;

const LISTING_TIMED_OUT =
  'The model list did not arrive within 15 s. Enter a model name, or try again.';

/** `work`'s answer, or a rejection once the listing's time is up (`work`'s signal aborts then). */
export async function withinListingTime<T>(work: (signal: AbortSignal) => Promise<T>): Promise<T> {
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const expired = new Promise<never>((_resolve, reject) => {
    timer = setTimeout(() => {
      // Settled before the abort, so the race ends with this message rather
      // than the aborted request's own.
      reject(new Error(LISTING_TIMED_OUT));
      controller.abort();
    }, MODEL_LISTING_TIMEOUT_MS);
  });
  try {
    return await Promise.race([work(controller.signal), expired]);
  } finally {
    clearTimeout(timer);
  }
}

type ListModels = (provider: ProviderConfig, key: string, signal: AbortSignal) => Promise<string[]>;

/**
 * Submits the key in `settings`: the host keeps it first (a key it could not
 * take stays unsubmitted, and the answer says why), then `apply` (which
 * merges a change into the stored record and answers the result) marks it,
 * and the models are listed when the provider can. A listing that returns
 * after the provider or the key changed is dropped: it describes a choice the
 * user has left. One that takes longer than MODEL_LISTING_TIMEOUT_MS fails,
 * so that the field can be typed in. Answers null when nothing went wrong.
 */
export async function submitApiKey(
  settings: AppSettings,
  apply: (change: SettingsChange) => AppSettings,
  list: ListModels = fetchModels,
): Promise<string | null> {
  const submission = keySubmission(settings);
  if (!submission) return null;
  const { selectedProvider, apiKey } = settings;
  try {
    await storeKey(keyIdFor('apiKey', settings), apiKey);
  } catch (error) {
    return error instanceof Error ? error.message : String(error);
  }
  holdKey('apiKey', { owner: selectedProvider, value: apiKey, submitted: true });
  const submitted = apply((current) =>
    current.selectedProvider === selectedProvider && current.apiKey === apiKey
      ? submission.change
      : {},
  );
  const { listing } = submission;
  if (!listing || !submitted.isApiKeySubmitted) return null;
  const stillChosen = (current: AppSettings) =>
    current.selectedProvider === selectedProvider &&
    current.apiKey === apiKey &&
    current.isApiKeySubmitted;
  const listingEnded = awaitListing(selectedProvider, apiKey);
  let outcome: (current: AppSettings) => Partial<AppSettings>;
  try {
    const models = await withinListingTime(async (signal) =>
      list(await withRuntimeBase(listing), apiKey.trim(), signal),
    );
    outcome = (current) => modelsListed(current, models);
  } catch (error) {
    outcome = () => modelsFailed(error);
  } finally {
    listingEnded();
  }
  apply((current) => (stillChosen(current) ? outcome(current) : {}));
  return null;
}

/** The separate OpenAI key used for speech-to-text. */
export const openAiKeySubmitted = (settings: AppSettings): Partial<AppSettings> =>
  settings.openAiApiKey.trim() ? { isOpenAiApiKeySubmitted: true } : {};

export const openAiKeyRemoved = (): Partial<AppSettings> => ({
  openAiApiKey: '',
  isOpenAiApiKeySubmitted: false,
});
