import { buildChatRequest } from './chatRequest';
import type { ChatMessage } from '../conversations/types';
import type { AppSettings } from '../settings/types';

beforeEach(() => localStorage.clear());

const persona = { id: 'p', name: 'P', prompt: 'Persona prompt', summary: '', isDefault: false };

describe('buildChatRequest', () => {
  it('uses the fallbacks and leaves out prompt, key and context with no settings', () => {
    expect(buildChatRequest('  hi ', null, undefined)).toEqual({
      message: '  hi ',
      model: 'gpt-4o-mini',
      providerId: 'openai',
    });
  });

  it.each([
    ['claude', 'claude-3-sonnet-20240229'],
    ['gemini', 'gemini-pro'],
    ['grok', 'grok-1'],
    ['openai', 'gpt-4o-mini'],
  ])('without a model, a question to "%s" goes with its own default', (providerId, model) => {
    const request = buildChatRequest('q', { selectedProvider: providerId, apiKey: 'k' }, undefined);
    expect(request).toMatchObject({ providerId, model });
  });

  it.each<[string, Partial<AppSettings>, Record<string, unknown>]>([
    [
      'the persona prompt, the provider key and the selected model win',
      {
        personas: [persona],
        currentPersonaId: 'p',
        systemPrompt: 'stored',
        openAiApiKey: 'sk-openai',
        apiKey: 'xai',
        selectedProvider: 'grok',
        selectedModel: 'grok-4',
        customModel: 'typed',
      },
      { systemPrompt: 'Persona prompt', apiKey: 'xai', model: 'grok-4', providerId: 'grok' },
    ],
    [
      'an unknown persona falls back to systemPrompt, and empty fields to the next choice',
      {
        personas: [persona],
        currentPersonaId: 'gone',
        systemPrompt: 'stored',
        openAiApiKey: '',
        apiKey: 'provider-key',
        selectedProvider: '',
        selectedModel: '',
        customModel: 'typed',
      },
      { systemPrompt: 'stored', apiKey: 'provider-key', model: 'typed', providerId: 'openai' },
    ],
    [
      'entries of the persona list that are no personas are passed over',
      { personas: [null, persona] as never, currentPersonaId: 'p' },
      { systemPrompt: 'Persona prompt', model: 'gpt-4o-mini', providerId: 'openai' },
    ],
  ])('%s', (_name, settings, expected) => {
    expect(buildChatRequest('q', settings, [])).toEqual({
      message: 'q',
      fileContext: [],
      ...expected,
    });
  });

  // The voice key belongs to OpenAI: it may stand in for a missing OpenAI chat
  // key, and must never reach another provider.
  it.each<[string, Partial<AppSettings>, string | undefined]>([
    ['claude with its own key', { selectedProvider: 'claude', apiKey: 'sk-ant' }, 'sk-ant'],
    ['gemini without a key', { selectedProvider: 'gemini', apiKey: '' }, undefined],
    ['a custom provider without a key', { selectedProvider: 'local-llm' }, undefined],
    ['openai with its own key', { selectedProvider: 'openai', apiKey: 'sk-chat' }, 'sk-chat'],
    ['openai without a key', { selectedProvider: 'openai', apiKey: '' }, 'sk-voice'],
    ['no provider chosen (OpenAI by default)', { apiKey: '' }, 'sk-voice'],
  ])('with a voice key set, %s', (_name, settings, key) => {
    const request = buildChatRequest('q', { ...settings, openAiApiKey: 'sk-voice' }, undefined);
    expect(request.apiKey).toBe(key);
  });

  it('sends the base address of a custom provider', () => {
    localStorage.setItem(
      'custom_providers',
      JSON.stringify([{ id: 'local-llm', name: 'Local', baseUrl: 'http://127.0.0.1:11434' }]),
    );
    const request = buildChatRequest('q', { selectedProvider: 'local-llm' }, undefined);
    expect(request).toMatchObject({ providerId: 'local-llm', baseUrl: 'http://127.0.0.1:11434' });
    expect(buildChatRequest('q', { selectedProvider: 'custom' }, undefined)).not.toHaveProperty(
      'baseUrl',
    );
  });
});

describe('follow-ups and images in the request', () => {
  const message = (role: string, content: string, extra = {}) =>
    ({ id: `m_${role}`, role, content, timestamp: 1, ...extra }) as ChatMessage;

  it('sends earlier messages with text as role and content only, oldest first', () => {
    const request = buildChatRequest('q', null, undefined, {
      history: [
        message('user', 'first', { attachments: [{ name: 'a.png', type: 'image/png', size: 1 }] }),
        message('assistant', ''),
        message('assistant', '  \n'),
        message('system', 'not ours'),
        message('assistant', 'answer'),
      ],
    });
    expect(request.history).toEqual([
      { role: 'user', content: 'first' },
      { role: 'assistant', content: 'answer' },
    ]);
  });

  it('leaves both fields out when there is nothing to send', () => {
    const request = buildChatRequest('q', null, undefined, {
      history: [message('assistant', '')],
      attachments: [],
    });
    expect(request).not.toHaveProperty('history');
    expect(request).not.toHaveProperty('attachments');
  });

  it('sends images by name, type and Base64 only', () => {
    const attachments = [{ id: '1', name: 'a.png', type: 'image/png', base64: 'AAA=', size: 2 }];
    expect(buildChatRequest('q', null, undefined, { attachments }).attachments).toEqual([
      { name: 'a.png', type: 'image/png', base64: 'AAA=' },
    ]);
  });
});
