import { installFakeHost, removeFakeHost } from '../hostTesting';
import { fakeKeyring } from '../secrets/testing';
import { updateSettings } from './edits';
import { forgetHeldKeys } from './heldKeys';
import { apiKeyRemoved, modelChosen, providerChosen, submitApiKey } from './providerChoice';
import { loadSettingsFromStorage } from './store';
import type { AppSettings, ProviderConfig } from './types';

// The quick settings panel's rules, applied to the stored record as the panel
// applies them.

beforeEach(() => {
  localStorage.clear();
  forgetHeldKeys();
  // The key goes to the host first: a window with a fake host that keeps it.
  vi.stubGlobal('window', {});
  const keyring = fakeKeyring();
  installFakeHost(async (command, args) => keyring.answer(command, args) ?? null);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  removeFakeHost();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const CUSTOM = { id: 'local', name: 'Local', isCustom: true, defaultModel: 'llama3', models: null };

function withProvider(id: string, fields: Partial<AppSettings> = {}): AppSettings {
  updateSettings(providerChosen(id));
  return updateSettings(fields);
}

/** A listing that the test settles by hand; an abort rejects it as fetch does. */
function pendingListing() {
  const calls: { provider: ProviderConfig; key: string; signal: AbortSignal }[] = [];
  let settle!: { resolve: (ids: string[]) => void; reject: (error: unknown) => void };
  const list = vi.fn(
    (provider: ProviderConfig, key: string, signal: AbortSignal) =>
      new Promise<string[]>((resolve, reject) => {
        signal.addEventListener('abort', () =>
          reject(new DOMException('The operation was aborted.', 'AbortError')),
        );
        calls.push({ provider, key, signal });
        settle = { resolve, reject };
      }),
  );
  return { list, calls, settle: () => settle };
}

describe('choosing a provider', () => {
  it('forgets the key and the models, even when it is the same provider again', () => {
    withProvider('openai', {
      apiKey: 'sk-1',
      isApiKeySubmitted: true,
      selectedModel: 'gpt-4o',
      customModel: 'typed',
      availableModels: ['gpt-4o'],
      modelsFetchError: 'old',
    });
    expect(updateSettings(providerChosen('openai'))).toMatchObject({
      selectedProvider: 'openai',
      apiKey: '',
      isApiKeySubmitted: false,
      selectedModel: '',
      customModel: '',
      availableModels: [],
      isLoadingModels: false,
      modelsFetchError: null,
    });
  });

  it("starts a custom provider's model with its default", () => {
    localStorage.setItem('custom_providers', JSON.stringify([CUSTOM]));
    expect(providerChosen('local')).toMatchObject({
      selectedProvider: 'local',
      customModel: 'llama3',
    });
  });
});

describe('submitting the key', () => {
  it('lists the models with the trimmed key and keeps a chosen model that is still listed', async () => {
    const listing = pendingListing();
    const settings = withProvider('openai', { apiKey: '  sk-1 ', selectedModel: 'gpt-4o' });
    const done = submitApiKey(settings, updateSettings, listing.list);
    await vi.waitFor(() => expect(listing.calls).toHaveLength(1));
    expect(listing.calls[0].key).toBe('sk-1');
    expect(loadSettingsFromStorage()).toMatchObject({
      isApiKeySubmitted: true,
      isLoadingModels: true,
    });
    listing.settle().resolve(['gpt-4o', 'gpt-5']);
    await done;
    expect(loadSettingsFromStorage()).toMatchObject({
      isLoadingModels: false,
      availableModels: ['gpt-4o', 'gpt-5'],
      selectedModel: 'gpt-4o',
    });
  });

  it('empties a chosen model the new listing no longer holds', async () => {
    const settings = withProvider('grok', { apiKey: 'x', selectedModel: 'grok-1' });
    await submitApiKey(settings, updateSettings, async () => ['grok-4']);
    expect(loadSettingsFromStorage()).toMatchObject({
      selectedModel: '',
      availableModels: ['grok-4'],
    });
  });

  it('keeps the failure message, or a generic one when it has none', async () => {
    const settings = withProvider('openai', { apiKey: 'sk' });
    await submitApiKey(settings, updateSettings, async () => {
      throw new Error('Failed to fetch models: 401 Unauthorized');
    });
    expect(loadSettingsFromStorage()).toMatchObject({
      isApiKeySubmitted: true,
      isLoadingModels: false,
      availableModels: [],
      modelsFetchError: 'Failed to fetch models: 401 Unauthorized',
    });
    await submitApiKey(loadSettingsFromStorage(), updateSettings, async () => {
      throw new Error('');
    });
    expect(loadSettingsFromStorage().modelsFetchError).toBe('Failed to fetch models');
  });

  it('gives a listing 15 s, then hands the field back with what to do', async () => {
    vi.useFakeTimers();
    try {
      const listing = pendingListing();
      const done = submitApiKey(
        withProvider('grok', { apiKey: 'xai' }),
        updateSettings,
        listing.list,
      );
      await vi.advanceTimersByTimeAsync(14_999);
      expect(listing.calls).toHaveLength(1);
      expect(loadSettingsFromStorage().isLoadingModels).toBe(true);
      expect(listing.calls[0].signal.aborted).toBe(false);

      await vi.advanceTimersByTimeAsync(1);
      await done;
      expect(listing.calls[0].signal.aborted).toBe(true);
      expect(loadSettingsFromStorage()).toMatchObject({
        isApiKeySubmitted: true,
        isLoadingModels: false,
        availableModels: [],
        modelsFetchError:
          'The model list did not arrive within 15 s. Enter a model name, or try again.',
      });
    } finally {
      vi.useRealTimers();
    }
  });

  it('drops a listing that returns after the provider changed', async () => {
    const listing = pendingListing();
    const done = submitApiKey(
      withProvider('openai', { apiKey: 'sk' }),
      updateSettings,
      listing.list,
    );
    await vi.waitFor(() => expect(listing.calls).toHaveLength(1));
    updateSettings(providerChosen('claude'));
    listing.settle().resolve(['gpt-4o']);
    await done;
    expect(loadSettingsFromStorage()).toMatchObject({
      selectedProvider: 'claude',
      availableModels: [],
    });
  });

  it.each([
    ['claude', {}],
    ['custom', {}],
    ['local', { customModel: 'llama3' }],
  ])('for "%s" marks the key submitted without a listing', async (id, expected) => {
    localStorage.setItem('custom_providers', JSON.stringify([CUSTOM]));
    const list = vi.fn();
    const settings = withProvider(id, { apiKey: 'k', customModel: '' });
    await submitApiKey(settings, updateSettings, list);
    expect(list).not.toHaveBeenCalled();
    expect(loadSettingsFromStorage()).toMatchObject({
      isApiKeySubmitted: true,
      availableModels: [],
      ...expected,
    });
  });

  it('does nothing for a blank key or an unknown provider', async () => {
    const apply = vi.fn(updateSettings);
    await submitApiKey(withProvider('openai', { apiKey: '   ' }), apply);
    await submitApiKey(withProvider('gone', { apiKey: 'k' }), apply);
    expect(apply).not.toHaveBeenCalled();
  });
});

it('removing the key clears it with the models; a chosen Gemini model is stored without "models/"', () => {
  expect(apiKeyRemoved()).toEqual({
    apiKey: '',
    isApiKeySubmitted: false,
    selectedModel: '',
    customModel: '',
    availableModels: [],
    isLoadingModels: false,
    modelsFetchError: null,
  });
  expect(modelChosen('models/gemini-pro')).toEqual({ selectedModel: 'gemini-pro' });
  expect(modelChosen('gpt-4o')).toEqual({ selectedModel: 'gpt-4o' });
});
