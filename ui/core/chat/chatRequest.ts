import { loadCustomProvidersFromStorage } from '../settings/providers';
import { findPersonaById, readPersonas } from '../settings/personas';
import type { AppSettings } from '../settings/types';

/** The body of a chat request to the agent server. */
export interface ChatRequest {
  message: string;
  systemPrompt?: string;
  apiKey?: string;
  model: string;
  providerId: string;
  fileContext?: string[];
  /** Only for custom providers: where the agent reaches the provider. */
  baseUrl?: string;
}

export const FALLBACK_MODEL = 'gpt-4o-mini';
export const FALLBACK_PROVIDER_ID = 'openai';

const nonEmpty = (value: unknown): string | undefined =>
  typeof value === 'string' && value !== '' ? value : undefined;

function activePrompt(settings: Partial<AppSettings>): string | undefined {
  const persona = findPersonaById(readPersonas(settings.personas), settings.currentPersonaId ?? '');
  return nonEmpty(persona?.prompt) ?? nonEmpty(settings.systemPrompt);
}

/**
 * The chosen provider's key. The separate OpenAI key exists for speech-to-text
 * while another provider is chosen: it stands in only for an OpenAI chat
 * without a key of its own, and never goes to another company.
 */
function chatKey(stored: Partial<AppSettings>, providerId: string): string | undefined {
  const key = nonEmpty(stored.apiKey);
  if (key !== undefined || providerId !== 'openai') return key;
  return nonEmpty(stored.openAiApiKey);
}

/** The request for `message` from the stored settings (null when there are none). */
export function buildChatRequest(
  message: string,
  settings: Partial<AppSettings> | null,
  fileContext: string[] | undefined,
): ChatRequest {
  const stored = settings ?? {};
  const providerId = nonEmpty(stored.selectedProvider) ?? FALLBACK_PROVIDER_ID;
  const request: ChatRequest = {
    message,
    systemPrompt: activePrompt(stored),
    apiKey: chatKey(stored, providerId),
    model: nonEmpty(stored.selectedModel) ?? nonEmpty(stored.customModel) ?? FALLBACK_MODEL,
    providerId,
    fileContext,
    baseUrl: customProviderBaseUrl(providerId),
  };
  // Absent values are left out of the JSON body altogether.
  for (const key of Object.keys(request) as (keyof ChatRequest)[]) {
    if (request[key] === undefined) delete request[key];
  }
  return request;
}

function customProviderBaseUrl(providerId: string): string | undefined {
  const custom = loadCustomProvidersFromStorage().find((provider) => provider.id === providerId);
  return nonEmpty(custom?.baseUrl);
}
