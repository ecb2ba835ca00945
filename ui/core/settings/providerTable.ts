import { PROVIDER_API_BASES } from '../config';
import type { ProviderConfig } from './types';

// How the providers' own APIs are shaped. The chat itself runs in the agent
// sidecar; the UI uses the addresses, the key placement and the model listing.

const TEXT_AS_MESSAGES = {
  placement: 'messages array (as string content in user/assistant messages)',
  exampleStructure: { role: 'user', content: 'Your text message here' },
};

const OPENAI_STYLE_IMAGE = {
  type: 'url_or_base64',
  placement:
    'messages array (as content items in user/assistant messages; content becomes array when including images)',
  exampleStructure: {
    role: 'user',
    content: [
      { type: 'text', text: 'Describe this image:' },
      { type: 'image_url', image_url: { url: 'https://example.com/image.jpg' } },
    ],
  },
};

const CHOICES_RESPONSE = { contentPath: 'choices[0].message.content', usagePath: 'usage' };

const DATA_MODEL_LISTING = {
  endpoint: '/v1/models',
  method: 'GET',
  responsePath: 'data',
  idKey: 'id',
};

/** The built-in providers, in the order the provider list shows them. */
export const providers: readonly ProviderConfig[] = [
  {
    id: 'openai',
    name: 'OpenAI',
    baseUrl: PROVIDER_API_BASES.openai,
    chatEndpoint: '/v1/chat/completions',
    authType: 'bearer',
    defaultModel: 'gpt-5',
    response: CHOICES_RESPONSE,
    input: { text: TEXT_AS_MESSAGES, image: OPENAI_STYLE_IMAGE },
    models: DATA_MODEL_LISTING,
  },
  {
    id: 'claude',
    name: 'Claude (Anthropic)',
    baseUrl: PROVIDER_API_BASES.claude,
    chatEndpoint: '/v1/messages',
    authType: 'x-api-key',
    defaultModel: 'claude-sonnet-4-20250514',
    response: { contentPath: 'content[0].text', usagePath: 'usage' },
    input: {
      text: TEXT_AS_MESSAGES,
      image: {
        type: 'base64',
        placement:
          'messages array (as content items in user messages; content becomes array when including images)',
        exampleStructure: {
          role: 'user',
          content: [
            { type: 'text', text: 'Describe this image:' },
            {
              type: 'image',
              source: { type: 'base64', media_type: 'image/jpeg', data: 'base64_string_here' },
            },
          ],
        },
      },
    },
    models: null,
  },
  {
    id: 'grok',
    name: 'Grok (xAI)',
    baseUrl: PROVIDER_API_BASES.grok,
    chatEndpoint: '/v1/chat/completions',
    authType: 'bearer',
    defaultModel: 'grok-4',
    response: CHOICES_RESPONSE,
    input: { text: TEXT_AS_MESSAGES, image: OPENAI_STYLE_IMAGE },
    models: DATA_MODEL_LISTING,
  },
  {
    id: 'gemini',
    name: 'Gemini (Google)',
    baseUrl: PROVIDER_API_BASES.gemini,
    chatEndpoint: '/v1beta/models/${model}:streamGenerateContent?alt=sse',
    authType: 'x-goog-api-key',
    authParam: 'key',
    defaultModel: 'gemini-2.5-flash',
    response: { contentPath: 'candidates[0].content.parts[0].text', usagePath: 'usageMetadata' },
    input: {
      text: {
        placement: 'contents array (as text parts in user/model contents)',
        exampleStructure: { role: 'user', parts: [{ text: 'Your text message here' }] },
      },
      image: {
        type: 'url_or_base64',
        placement: 'contents array (as parts in user contents)',
        exampleStructure: {
          role: 'user',
          parts: [
            { text: 'Describe this image:' },
            { inline_data: { mime_type: 'image/jpeg', data: 'base64_string_here' } },
          ],
        },
      },
    },
    models: { endpoint: '/v1beta/models', method: 'GET', responsePath: 'models', idKey: 'name' },
  },
  {
    id: 'custom',
    name: 'Custom Provider',
    baseUrl: '',
    chatEndpoint: '',
    authType: 'bearer',
    defaultModel: '',
    response: { contentPath: '', usagePath: '' },
    input: {
      text: { placement: '', exampleStructure: {} },
      image: { type: '', placement: '', exampleStructure: {} },
    },
    models: null,
    isCustom: true,
  },
];
