import { getNestedValue } from './nestedValue';
import { providers } from './providerTable';
import { getProviderById, loadCustomProvidersFromStorage } from './providers';

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe('getNestedValue', () => {
  const reply = {
    choices: [{ message: { content: 'hi' } }],
    candidates: [{ content: { parts: [{ text: 'g' }] } }],
    usage: { total: 3 },
  };
  it.each([
    ['choices[0].message.content', 'hi'],
    ['candidates[0].content.parts[0].text', 'g'],
    ['usage', { total: 3 }],
    ['choices[1].message.content', undefined],
    ['usage.total.deeper', undefined],
    ['missing.path', undefined],
  ])('%s', (path, value) => {
    expect(getNestedValue(reply, path)).toEqual(value);
  });

  it('yields nothing on an object without the field', () => {
    expect(getNestedValue({}, 'choices[0].message.content')).toBeUndefined();
    expect(getNestedValue(null, 'a')).toBeUndefined();
  });
});

describe('providers', () => {
  it('lists the built-ins in order', () => {
    expect(providers.map((p) => [p.id, p.defaultModel, p.models?.responsePath ?? null])).toEqual([
      ['openai', 'gpt-5', 'data'],
      ['claude', 'claude-sonnet-4-20250514', null],
      ['grok', 'grok-4', 'data'],
      ['gemini', 'gemini-2.5-flash', 'models'],
      ['custom', '', null],
    ]);
    expect(providers[3].chatEndpoint).toBe('/v1beta/models/${model}:streamGenerateContent?alt=sse');
    expect(providers[0].baseUrl).toBe('https://api.openai.com');
  });

  it('lets a custom provider hide the built-in with the same id', () => {
    const custom = { ...providers[4], id: 'openai', name: 'My gateway', baseUrl: 'http://gw' };
    localStorage.setItem('custom_providers', JSON.stringify([custom]));
    expect(getProviderById('openai')?.name).toBe('My gateway');
    expect(getProviderById('grok')?.name).toBe('Grok (xAI)');
    expect(getProviderById('nope')).toBeUndefined();
  });

  it('reads unreadable custom providers as none', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem('custom_providers', '[oops');
    expect(loadCustomProvidersFromStorage()).toEqual([]);
    expect(error.mock.calls[0][0]).toBe('Failed to load custom providers from localStorage:');
    expect(getProviderById('openai')?.name).toBe('OpenAI');
  });
});
