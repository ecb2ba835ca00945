import { createAnthropic } from '@ai-sdk/anthropic';
import { createGoogleGenerativeAI } from '@ai-sdk/google';
import { createOpenAI } from '@ai-sdk/openai';
import { createOpenAICompatible } from '@ai-sdk/openai-compatible';
import { createXai } from '@ai-sdk/xai';
import type { LanguageModel } from 'ai';
import { fail, ok, type Result } from '../result.js';
import { parseHttpUrl, type ProviderBaseUrls } from '../settings.js';
import { keyPlacement, type ProviderAuth } from './provider-auth.js';

export interface ModelChoice extends ProviderAuth {
  providerId: string;
  model: string;
  apiKey?: string | undefined;
  /** Base address of a custom OpenAI-compatible provider. */
  baseUrl?: string | undefined;
}

/** A model object as the provider packages build it, rather than a model name. */
export type ProviderModel = Extract<LanguageModel, { specificationVersion: 'v3' }>;

export interface ResolvedModel {
  model: ProviderModel;
  /** Name shown to the user in messages. */
  providerName: string;
  baseUrl: string;
  isCustom: boolean;
}

const BUILT_IN_NAMES: Record<string, string> = {
  openai: 'OpenAI',
  claude: 'Claude (Anthropic)',
  grok: 'Grok (xAI)',
  gemini: 'Gemini (Google)',
};

export function providerDisplayName(providerId: string): string {
  return BUILT_IN_NAMES[providerId] ?? `custom provider "${providerId}"`;
}

/**
 * Builds the language model for one request. A request that carries its own
 * base address is a custom provider and is spoken to as OpenAI-compatible,
 * whatever its id (a custom provider may reuse a built-in id); otherwise the
 * id picks a built-in provider and its configured base address.
 */
export function resolveModel(
  choice: ModelChoice,
  baseUrls: ProviderBaseUrls,
): Result<ResolvedModel> {
  const apiKey = choice.apiKey?.trim() ? choice.apiKey.trim() : undefined;
  if (choice.baseUrl !== undefined && choice.baseUrl.trim() !== '') {
    return resolveCustom(choice, apiKey);
  }
  const name = BUILT_IN_NAMES[choice.providerId];
  if (name === undefined) {
    return fail(
      `No base URL configured for custom provider "${choice.providerId}". Set its base URL in the provider settings.`,
    );
  }
  if (apiKey === undefined) {
    return fail(`No API key configured for ${name}. Add your API key in Settings and submit it.`);
  }
  const built = buildBuiltIn(choice.providerId, choice.model, apiKey, baseUrls);
  return ok({ model: built.model, baseUrl: built.baseUrl, providerName: name, isCustom: false });
}

function buildBuiltIn(
  providerId: string,
  modelId: string,
  apiKey: string,
  baseUrls: ProviderBaseUrls,
) {
  switch (providerId) {
    case 'openai':
      // Chat completions, which every OpenAI-style server understands.
      return {
        model: createOpenAI({ apiKey, baseURL: baseUrls.openai }).chat(modelId),
        baseUrl: baseUrls.openai,
      };
    case 'claude':
      return {
        model: createAnthropic({ apiKey, baseURL: baseUrls.anthropic })(modelId),
        baseUrl: baseUrls.anthropic,
      };
    case 'grok':
      return {
        model: createXai({ apiKey, baseURL: baseUrls.xai }).chat(modelId),
        baseUrl: baseUrls.xai,
      };
    case 'gemini':
      return {
        model: createGoogleGenerativeAI({ apiKey, baseURL: baseUrls.gemini })(modelId),
        baseUrl: baseUrls.gemini,
      };
    default:
      throw new Error(`unreachable provider ${providerId}`);
  }
}

function resolveCustom(choice: ModelChoice, apiKey: string | undefined): Result<ResolvedModel> {
  const providerName = providerDisplayName(choice.providerId);
  const baseUrl = parseHttpUrl(choice.baseUrl ?? '');
  if (!baseUrl.ok) return fail(`The base URL of ${providerName} is invalid: ${baseUrl.error}`);
  // Local OpenAI-compatible servers often need no key, so none is required
  // here; a key goes where the provider's auth type says.
  const { headers, query } = keyPlacement(choice, apiKey);
  const provider = createOpenAICompatible({
    name: sanitizeName(choice.providerId),
    baseURL: baseUrl.value,
    headers,
    ...(Object.keys(query).length > 0 ? { queryParams: query } : {}),
    includeUsage: true,
  });
  return ok({
    model: provider.chatModel(choice.model),
    providerName,
    baseUrl: baseUrl.value,
    isCustom: true,
  });
}

function sanitizeName(id: string): string {
  return id.replace(/[^a-zA-Z0-9_-]/g, '_').slice(0, 40) || 'custom';
}
