// @vitest-environment jsdom
import { fakeModelsServer, type ModelsReply } from './testing';
import { fetchModels, getPlaceholder, modelForQuestion, withRuntimeBase } from './models';
import { providers } from './providerTable';
import { installFakeHost, removeFakeHost } from '../hostTesting';
import { forgetPageSettings } from '../runtimeSettings';
import type { ProviderConfig } from './types';

let reply: ModelsReply;
let server: Awaited<ReturnType<typeof fakeModelsServer>>;

beforeAll(async () => {
  server = await fakeModelsServer(() => reply);
});
afterAll(() => server.close());
beforeEach(() => {
  localStorage.clear();
  server.requests.length = 0;
  reply = { body: { data: [] } };
});

const builtIn = (id: string) => providers.find((provider) => provider.id === id)!;
const at = (provider: ProviderConfig, changes: Partial<ProviderConfig> = {}): ProviderConfig => ({
  ...provider,
  baseUrl: server.url,
  ...changes,
});

describe('fetchModels', () => {
  it('lists OpenAI ids in code-unit order, keeping duplicates and dropping unusable entries', async () => {
    reply = {
      body: {
        data: [
          { id: 'gpt-4o' },
          { id: 'Zeta' },
          { name: 'no id' },
          { id: 42 },
          { id: '' },
          null,
          { id: 'gpt-4o' },
          { id: 'a\u00e9' },
          { id: 'ab' },
          { id: 'GPT-3' },
        ],
      },
    };
    const ids = await fetchModels(at(builtIn('openai')), 'sk-test');
    // Locale order would put "ab" before "aé" and mix cases; code units do not.
    expect(ids).toEqual(['GPT-3', 'Zeta', 'ab', 'a\u00e9', 'gpt-4o', 'gpt-4o']);
    expect(server.requests[0]).toMatchObject({
      method: 'GET',
      url: '/v1/models',
      headers: { authorization: 'Bearer sk-test', 'content-type': 'application/json' },
    });
  });

  it('lists Gemini names with their "models/" prefix, keyed by x-goog-api-key', async () => {
    reply = { body: { models: [{ name: 'models/gemini-pro' }, { name: 'models/gemini-1.5' }] } };
    const ids = await fetchModels(at(builtIn('gemini')), 'g-key');
    expect(ids).toEqual(['models/gemini-1.5', 'models/gemini-pro']);
    expect(server.requests[0].url).toBe('/v1beta/models');
    expect(server.requests[0].headers['x-goog-api-key']).toBe('g-key');
    expect(server.requests[0].headers.authorization).toBeUndefined();
  });

  const custom = (changes: Partial<ProviderConfig>) =>
    at(builtIn('openai'), { id: 'mine', isCustom: true, ...changes });

  it.each<[string, Partial<ProviderConfig>, string, Record<string, string | undefined>]>([
    ['x-api-key', { authType: 'x-api-key' }, '/v1/models', { 'x-api-key': 'k 1' }],
    [
      'a custom header',
      { authType: 'custom-header', customHeaderName: 'X-Token' },
      '/v1/models',
      { 'x-token': 'k 1', authorization: undefined },
    ],
    ['a custom header without a name', { authType: 'custom-header' }, '/v1/models', {}],
    // The key goes into the address as typed, and "?" is added even after a query.
    [
      'a query parameter',
      {
        authType: 'query',
        authParam: 'key',
        models: { ...builtIn('openai').models!, endpoint: '/m?x=1' },
      },
      '/m?x=1?key=k%201',
      { authorization: undefined },
    ],
    ['a query without a parameter name', { authType: 'query' }, '/v1/models', {}],
    [
      'an unknown auth type',
      { authType: 'cookie' as never },
      '/v1/models',
      { authorization: undefined },
    ],
  ])('sends the key as %s', async (_name, changes, url, headers) => {
    await fetchModels(custom(changes), 'k 1');
    expect(server.requests[0].url).toBe(url);
    for (const [name, value] of Object.entries(headers)) {
      expect(server.requests[0].headers[name]).toBe(value);
    }
  });

  it('uses the listing method, or GET when it is empty', async () => {
    const listing = builtIn('openai').models!;
    await fetchModels(custom({ models: { ...listing, method: 'POST' } }), 'k');
    await fetchModels(custom({ models: { ...listing, method: '' } }), 'k');
    expect(server.requests.map((request) => request.method)).toEqual(['POST', 'GET']);
  });

  it.each<[string, ModelsReply, string]>([
    [
      'a rejected key',
      { status: 401, body: { error: 'bad key' } },
      'Failed to fetch models: 401 Unauthorized',
    ],
    ['a server error', { status: 503 }, 'Failed to fetch models: 503 Service Unavailable'],
    [
      'a list that is no list',
      { body: { data: { id: 'x' } } },
      'Invalid response format: models data is not an array',
    ],
  ])('rejects %s', async (_name, answer, message) => {
    reply = answer;
    await expect(fetchModels(at(builtIn('openai')), 'k')).rejects.toThrow(message);
  });

  it('treats a missing list as empty, and passes on a body that is not JSON', async () => {
    reply = { body: { object: 'list' } };
    await expect(fetchModels(at(builtIn('openai')), 'k')).resolves.toEqual([]);
    reply = { raw: '<html>' };
    await expect(fetchModels(at(builtIn('openai')), 'k')).rejects.toThrow(SyntaxError);
  });

  it('refuses providers without a listing, without a request', async () => {
    for (const id of ['claude', 'custom']) {
      await expect(fetchModels(at(builtIn(id)), 'k')).rejects.toThrow(
        'Provider does not support model fetching',
      );
    }
    expect(server.requests).toHaveLength(0);
  });
});

describe('the model each provider suggests and falls back to', () => {
  beforeEach(() =>
    localStorage.setItem(
      'custom_providers',
      JSON.stringify([
        { id: 'mine', name: 'Mine', isCustom: true, defaultModel: 'llama3' },
        { id: 'bare', name: 'Bare', isCustom: true, defaultModel: '' },
      ]),
    ),
  );

  // A question with no model chosen or typed goes with the model the field
  // showed, never with another company's.
  it.each([
    ['claude', 'claude-3-sonnet-20240229', 'claude-3-sonnet-20240229'],
    ['gemini', 'gemini-pro', 'gemini-pro'],
    ['grok', 'grok-1', 'grok-1'],
    ['openai', 'Enter model name', 'gpt-4o-mini'],
    ['mine', 'llama3', 'llama3'],
    ['bare', 'Enter model name', 'gpt-4o-mini'],
    ['custom', 'Enter model name', 'gpt-4o-mini'],
    ['', 'Enter model name', 'gpt-4o-mini'],
    ['toString', 'Enter model name', 'gpt-4o-mini'],
  ])('"%s" shows "%s" and sends "%s"', (id, placeholder, model) => {
    expect(getPlaceholder(id)).toBe(placeholder);
    expect(modelForQuestion({ selectedProvider: id }, id)).toBe(model);
    expect(modelForQuestion({ selectedModel: '', customModel: '  ' }, id)).toBe(model);
  });

  it('a chosen model wins over a typed one, and either over the default', () => {
    expect(modelForQuestion({ selectedModel: 'claude-opus', customModel: 'typed' }, 'claude')).toBe(
      'claude-opus',
    );
    expect(modelForQuestion({ selectedModel: '', customModel: 'typed' }, 'claude')).toBe('typed');
  });
});

describe('withRuntimeBase', () => {
  afterEach(() => {
    removeFakeHost();
    forgetPageSettings();
  });

  it("gives built-in providers the host's bases, and keeps the defaults for unset ones", async () => {
    const invoke = vi.fn(async () => ({
      apiBases: { openai: 'http://127.0.0.1:9/', anthropic: null, xai: ' ', gemini: 'ftp://x' },
      productSiteUrl: null,
      sourceUrl: null,
    }));
    installFakeHost(invoke);
    expect((await withRuntimeBase(builtIn('openai'))).baseUrl).toBe('http://127.0.0.1:9');
    expect((await withRuntimeBase(builtIn('claude'))).baseUrl).toBe(builtIn('claude').baseUrl);
    expect((await withRuntimeBase(builtIn('grok'))).baseUrl).toBe(builtIn('grok').baseUrl);
    expect((await withRuntimeBase(builtIn('gemini'))).baseUrl).toBe(builtIn('gemini').baseUrl);
    const mine = { ...builtIn('openai'), baseUrl: 'http://mine' };
    expect(await withRuntimeBase(mine)).toBe(mine);
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it('keeps the build-time bases when the host lacks the command', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    installFakeHost(async () => {
      throw new Error('Command get_runtime_settings not found');
    });
    expect((await withRuntimeBase(builtIn('openai'))).baseUrl).toBe('https://api.openai.com');
    vi.restoreAllMocks();
  });
});
