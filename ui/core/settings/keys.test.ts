import { buildChatRequest } from '../chat/chatRequest';
import { installFakeHost, removeFakeHost } from '../hostTesting';
import { fakeKeyring, type FakeKeyring } from '../secrets/testing';
import { transcriptionKey } from '../voice/voiceKey';
import { activatePersona, addPersona, updateSettings } from './edits';
import { forgetHeldKeys } from './heldKeys';
import { chooseProvider, removeApiKey, removeOpenAiKey, submitOpenAiKey } from './keyEdits';
import { modelTyped, submitApiKey } from './providerChoice';
import { getSettings, loadSettingsFromStorage, saveSettingsToStorage } from './store';
import {
  forgetStoredKeysState,
  keyProblems,
  readKeysFromHost,
  storedKeysReady,
} from './storedKeys';

// The settings' keys live with the host; local storage never holds one, and
// the page's readers find them all the same.

let keyring: FakeKeyring;

beforeEach(() => {
  localStorage.clear();
  forgetHeldKeys();
  forgetStoredKeysState();
  vi.stubGlobal('window', {});
  keyring = fakeKeyring();
  installFakeHost(async (command, args) => keyring.answer(command, args) ?? null);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  removeFakeHost();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** Everything in local storage, as one text. */
const everythingStored = () =>
  Array.from({ length: localStorage.length }, (_, i) =>
    localStorage.getItem(localStorage.key(i)!),
  ).join('\n');

const storedRecord = () => JSON.parse(localStorage.getItem('settings')!);

/** A record as an older version stored it, keys included. */
function olderRecord(fields: Record<string, unknown>) {
  localStorage.setItem(
    'settings',
    JSON.stringify({ ...loadSettingsFromStorage(), ...fields, isLoadingModels: undefined }),
  );
  forgetHeldKeys();
}

describe('moving the keys out of local storage at start', () => {
  const OLDER = {
    selectedProvider: 'claude',
    apiKey: 'sk-ant-old',
    isApiKeySubmitted: true,
    openAiApiKey: 'sk-voice-old',
    isOpenAiApiKeySubmitted: true,
  };

  it('hands them to the host, empties them in storage, and the readers still find them', async () => {
    olderRecord(OLDER);
    await storedKeysReady();
    expect(keyring.values.get('api-key/claude')).toBe('sk-ant-old');
    expect(keyring.values.get('api-key/transcription')).toBe('sk-voice-old');
    expect(storedRecord()).toMatchObject({ apiKey: '', openAiApiKey: '', isApiKeySubmitted: true });
    expect(everythingStored()).not.toMatch(/sk-/);
    expect(keyProblems().migration).toBeNull();
    expect(buildChatRequest('q', getSettings(), undefined).apiKey).toBe('sk-ant-old');
    expect(transcriptionKey(getSettings())).toEqual({ key: 'sk-voice-old' });
  });

  it('leaves them where they were when the host cannot take them, and says so', async () => {
    keyring.failing.store = 'Failed to store secret: the keyring is locked';
    olderRecord(OLDER);
    await storedKeysReady();
    expect(storedRecord()).toMatchObject({ apiKey: 'sk-ant-old', openAiApiKey: 'sk-voice-old' });
    expect(keyProblems().migration).toMatch(
      /^Your API keys are still in Quenvar's local storage.*the keyring is locked.*next start\.$/,
    );
    // Nothing is lost meanwhile: the keys still serve, and an unrelated save keeps them.
    expect(buildChatRequest('q', getSettings(), undefined).apiKey).toBe('sk-ant-old');
    activatePersona('friend');
    expect(storedRecord()).toMatchObject({ apiKey: 'sk-ant-old', currentPersonaId: 'friend' });

    // The next start, with a working keyring, moves them.
    keyring.failing = {};
    forgetStoredKeysState();
    await storedKeysReady();
    expect(everythingStored()).not.toMatch(/sk-/);
    expect(keyring.values.get('api-key/claude')).toBe('sk-ant-old');
  });

  it('keeps a key that was only typed, never submitted, in this page alone', async () => {
    olderRecord({ selectedProvider: 'openai', apiKey: 'sk-draft', isApiKeySubmitted: false });
    await storedKeysReady();
    expect(keyring.values.size).toBe(0);
    expect(everythingStored()).not.toMatch(/sk-/);
    expect(loadSettingsFromStorage().apiKey).toBe('sk-draft');
  });
});

describe('the page holds the keys the host keeps', () => {
  it('reads the submitted keys at start, for the chat request and voice input', async () => {
    keyring.values.set('api-key/grok', 'xai-1').set('api-key/transcription', 'sk-v');
    updateSettings({
      selectedProvider: 'grok',
      isApiKeySubmitted: true,
      isOpenAiApiKeySubmitted: true,
    });
    forgetHeldKeys();
    expect(getSettings()?.apiKey).toBe('');
    await storedKeysReady();
    expect(buildChatRequest('q', getSettings(), undefined).apiKey).toBe('xai-1');
    expect(transcriptionKey(getSettings())).toEqual({ key: 'sk-v' });
    expect(keyProblems().reading).toBeNull();
  });

  it('says so when a submitted key is gone from the keyring, or cannot be read', async () => {
    updateSettings({ selectedProvider: 'openai', isApiKeySubmitted: true });
    forgetHeldKeys();
    await storedKeysReady();
    expect(keyProblems().reading).toMatch(/no longer in the keyring/);

    keyring.failing.read = 'Failed to read secret: the prompt was dismissed';
    await readKeysFromHost();
    expect(keyProblems().reading).toBe(
      'Your saved key could not be read: Failed to read secret: the prompt was dismissed.',
    );
  });

  it("follows another window's changes: a key submitted there, then removed there", async () => {
    await storedKeysReady();
    // The other window writes the record and the host; this one hears the storage event.
    keyring.values.set('api-key/openai', 'sk-elsewhere');
    localStorage.setItem(
      'settings',
      JSON.stringify({ ...storedRecord(), selectedProvider: 'openai', isApiKeySubmitted: true }),
    );
    await readKeysFromHost();
    expect(getSettings()?.apiKey).toBe('sk-elsewhere');

    localStorage.setItem(
      'settings',
      JSON.stringify({ ...storedRecord(), isApiKeySubmitted: false }),
    );
    await readKeysFromHost();
    expect(getSettings()?.apiKey).toBe('');
  });

  it('lets a read that began before the user changed a key not undo the change', async () => {
    keyring.values.set('api-key/openai', 'sk-old');
    updateSettings({ selectedProvider: 'openai', isApiKeySubmitted: true });
    forgetHeldKeys();
    const reading = readKeysFromHost();
    await removeApiKey(loadSettingsFromStorage(), updateSettings);
    await reading;
    expect(getSettings()).toMatchObject({ apiKey: '', isApiKeySubmitted: false });
  });
});

describe('editing the keys', () => {
  it('keeps a key the host refused unsubmitted, and answers why', async () => {
    keyring.failing.store = 'Failed to store secret: no keyring and no data folder';
    const settings = updateSettings({ selectedProvider: 'claude', apiKey: 'sk-ant' });
    expect(await submitApiKey(settings, updateSettings)).toBe(
      'Your key could not be saved: Failed to store secret: no keyring and no data folder.',
    );
    expect(loadSettingsFromStorage()).toMatchObject({ apiKey: 'sk-ant', isApiKeySubmitted: false });
    expect(everythingStored()).not.toMatch(/sk-/);
  });

  it('never writes a key to local storage, through any settings flow', async () => {
    const apply = updateSettings;
    const steps: [string, () => unknown][] = [
      ['choose OpenAI', () => chooseProvider(loadSettingsFromStorage(), 'openai', apply)],
      ['type a key', () => apply({ apiKey: 'sk-typed-1' })],
      ['submit it', () => submitApiKey(loadSettingsFromStorage(), apply, async () => ['gpt-5'])],
      ['type a model', () => apply(modelTyped('gpt-5'))],
      ['switch to Claude', () => chooseProvider(loadSettingsFromStorage(), 'claude', apply)],
      ['type its key', () => apply({ apiKey: 'sk-typed-2' })],
      ['submit it', () => submitApiKey(loadSettingsFromStorage(), apply)],
      ['type a voice key', () => apply({ openAiApiKey: 'sk-typed-3' })],
      ['submit it', () => submitOpenAiKey(loadSettingsFromStorage(), apply)],
      ['add a persona', () => addPersona('Critic', 'Find the flaws.')],
      ['save the whole record', () => saveSettingsToStorage(loadSettingsFromStorage())],
      ['a storage event', () => readKeysFromHost()],
    ];
    for (const [what, step] of steps) {
      await step();
      expect(everythingStored(), what).not.toMatch(/sk-typed/);
    }
    // Switching provider forgot the first key; the others are with the host.
    expect(Object.fromEntries(keyring.values)).toEqual({
      'api-key/claude': 'sk-typed-2',
      'api-key/transcription': 'sk-typed-3',
    });
    expect(getSettings()).toMatchObject({ apiKey: 'sk-typed-2', openAiApiKey: 'sk-typed-3' });

    await removeOpenAiKey(apply);
    expect(keyring.values.has('api-key/transcription')).toBe(false);
  });
});
