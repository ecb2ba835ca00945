// @vitest-environment jsdom
import type { Mock } from 'vitest';

import { buildChatRequest } from '../chat/chatRequest';
import { installFakeHost, removeFakeHost, type InvokeFn } from '../hostTesting';
import { listChosenCustomModels } from './customChoice';
import { removeProvider, saveProviderDraft } from './customEdits';
import {
  draftProblem,
  emptyDraft,
  normaliseBaseUrl,
  type CustomProviderDraft,
} from './customProviders';
import { updateSettings } from './edits';
import { loadCustomProvidersFromStorage } from './providers';
import { loadSettingsFromStorage } from './store';

const draft = (fields: Partial<CustomProviderDraft>): CustomProviderDraft => ({
  ...emptyDraft(),
  name: 'Local llama',
  baseUrl: 'http://localhost:8080',
  ...fields,
});

describe('the base address', () => {
  it.each([
    ['http://localhost:8080', 'http://localhost:8080/v1'],
    ['http://localhost:11434/v1/', 'http://localhost:11434/v1'],
    ['  https://gateway.example.com/openai/v1  ', 'https://gateway.example.com/openai/v1'],
    ['ftp://files.example.com', null],
    ['localhost:8080', null],
    ['http://user:pass@example.com/v1', null],
    ['http://example.com/v1?key=1', null],
  ])('%j becomes %j', (typed, expected) => expect(normaliseBaseUrl(typed)).toBe(expected));
});

it('says what keeps a draft from being saved', () => {
  expect(draftProblem(draft({}))).toBeNull();
  expect(draftProblem(draft({ name: ' ' }))).toBe('Give the provider a name.');
  expect(draftProblem(draft({ baseUrl: 'nowhere' }))).toMatch(/must be an http/);
  expect(draftProblem(draft({ authType: 'custom-header', authName: 'Bad Header' }))).toMatch(
    /header/,
  );
  expect(draftProblem(draft({ authType: 'query', authName: '' }))).toMatch(/query parameter/);
});

describe('saving, using and removing a provider', () => {
  let invoke: Mock<InvokeFn>;
  let secrets: Map<string, string>;

  beforeEach(() => {
    localStorage.clear();
    secrets = new Map();
    invoke = vi.fn<InvokeFn>(async (command, args = {}) => {
      const id = `${String(args.kind)}/${String(args.id)}`;
      if (command === 'store_secret') secrets.set(id, String(args.value));
      if (command === 'delete_secret') secrets.delete(id);
      if (command === 'read_secret') return secrets.get(id) ?? null;
      return undefined;
    });
    installFakeHost(invoke);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });
  afterEach(() => {
    removeFakeHost();
    vi.restoreAllMocks();
  });

  it('keeps the key with the host, never in local storage, and chooses the provider', async () => {
    // The listing goes through a stand-in for the agent here.
    const list = vi.fn(async () => ['qwen2.5', 'llama3.1']);
    await saveProviderDraft(
      draft({ authType: 'custom-header', authName: 'X-Gateway-Key', apiKey: ' sk-own ' }),
      undefined,
      updateSettings,
      1_700_000_000_000,
      list,
    );
    const [saved] = loadCustomProvidersFromStorage();
    expect(saved).toMatchObject({
      id: `custom-local-llama-${(1_700_000_000_000).toString(36)}`,
      name: 'Local llama',
      baseUrl: 'http://localhost:8080/v1',
      authType: 'custom-header',
      customHeaderName: 'X-Gateway-Key',
      isCustom: true,
    });
    expect(localStorage.getItem('custom_providers')).not.toContain('sk-own');
    expect(secrets.get(`api-key/custom:${saved.id}`)).toBe('sk-own');
    expect(loadSettingsFromStorage().selectedProvider).toBe(saved.id);

    await vi.waitFor(() => expect(loadSettingsFromStorage().availableModels).toHaveLength(2));
    expect(list).toHaveBeenCalledWith(saved, 'sk-own', expect.any(AbortSignal));
    expect(loadSettingsFromStorage()).toMatchObject({
      availableModels: ['qwen2.5', 'llama3.1'],
      selectedModel: 'qwen2.5',
      modelsFetchError: null,
    });

    const request = buildChatRequest('Hi', loadSettingsFromStorage(), undefined, {
      customKey: { providerId: saved.id, key: 'sk-own' },
    });
    expect(request).toMatchObject({
      providerId: saved.id,
      model: 'qwen2.5',
      apiKey: 'sk-own',
      baseUrl: 'http://localhost:8080/v1',
      authType: 'custom-header',
      customHeaderName: 'X-Gateway-Key',
    });

    await removeProvider(saved.id, updateSettings);
    expect(loadCustomProvidersFromStorage()).toEqual([]);
    expect(secrets.size).toBe(0);
    expect(loadSettingsFromStorage().selectedProvider).toBe('');
  });

  it("sends no key for a server that needs none, and shows a refused listing's words", async () => {
    const refused = vi.fn(async () => {
      throw new Error('The server refused to list its models (401 Unauthorized): bad key');
    });
    await saveProviderDraft(draft({}), undefined, updateSettings, Date.now(), refused);
    const [saved] = loadCustomProvidersFromStorage();
    await listChosenCustomModels(updateSettings, refused);
    expect(refused).toHaveBeenCalledWith(saved, '', expect.any(AbortSignal));
    expect(loadSettingsFromStorage()).toMatchObject({
      availableModels: [],
      isLoadingModels: false,
      modelsFetchError: 'The server refused to list its models (401 Unauthorized): bad key',
    });
    const request = buildChatRequest('Hi', loadSettingsFromStorage(), undefined, {
      customKey: { providerId: saved.id, key: '' },
    });
    expect(request).not.toHaveProperty('apiKey');
    expect(request.baseUrl).toBe('http://localhost:8080/v1');
  });
});
