import { modelForQuestion } from '../settings/models';
import { loadCustomProvidersFromStorage } from '../settings/providers';
import { findPersonaById, readPersonas } from '../settings/personas';
import type { AppSettings } from '../settings/types';
import type { ChatMessage } from '../conversations/types';
import { requestTranscript, type RequestTranscriptLine } from '../meeting/request';
import type { TranscriptLine } from '../meeting/transcript';
import type { AttachedFile } from './types';

/** One earlier message of the conversation, as the agent takes it. */
export interface HistoryEntry {
  role: 'user' | 'assistant';
  content: string;
}

/** An image sent with the question: its bytes in standard Base64, without a data-URL prefix. */
export interface RequestAttachment {
  name: string;
  type: string;
  base64: string;
}

/** What the question carries besides itself; each is left out when empty. */
export interface QuestionExtras {
  /** The conversation before the question, oldest first. */
  history?: ChatMessage[];
  attachments?: AttachedFile[];
  /** The meeting's latest lines, already within their budget. */
  transcript?: readonly TranscriptLine[];
  /** The saved key of a custom provider, used when that provider is the chosen one. */
  customKey?: { providerId: string; key: string };
}

/** The body of a chat request to the agent server. */
export interface ChatRequest {
  message: string;
  systemPrompt?: string;
  apiKey?: string;
  model: string;
  providerId: string;
  fileContext?: string[];
  /** Only for custom providers: where the agent reaches the provider, and how its key goes. */
  baseUrl?: string;
  authType?: string;
  customHeaderName?: string;
  authParam?: string;
  /** The agent keeps the newest of these that fit its budget. */
  history?: HistoryEntry[];
  attachments?: RequestAttachment[];
  /** What was said in the meeting lately, oldest first. */
  transcript?: RequestTranscriptLine[];
}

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
  extras: QuestionExtras = {},
): ChatRequest {
  const stored = settings ?? {};
  const providerId = nonEmpty(stored.selectedProvider) ?? FALLBACK_PROVIDER_ID;
  const savedKey =
    extras.customKey?.providerId === providerId ? nonEmpty(extras.customKey.key) : undefined;
  const request: ChatRequest = {
    message,
    systemPrompt: activePrompt(stored),
    apiKey: savedKey ?? chatKey(stored, providerId),
    model: modelForQuestion(stored, providerId),
    providerId,
    fileContext,
    ...customProviderRoute(providerId),
    history: requestHistory(extras.history ?? []),
    attachments: requestAttachments(extras.attachments ?? []),
    transcript: requestTranscript(extras.transcript ?? []),
  };
  // Absent values are left out of the JSON body altogether.
  for (const key of Object.keys(request) as (keyof ChatRequest)[]) {
    if (request[key] === undefined) delete request[key];
  }
  return request;
}

function customProviderRoute(providerId: string): Partial<ChatRequest> {
  const custom = loadCustomProvidersFromStorage().find((provider) => provider.id === providerId);
  const baseUrl = nonEmpty(custom?.baseUrl);
  if (!custom || baseUrl === undefined) return {};
  return {
    baseUrl,
    // The agent knows these for its own servers; Gemini's header is not one of them.
    ...(custom.authType !== 'x-goog-api-key' ? { authType: custom.authType } : {}),
    customHeaderName: nonEmpty(custom.customHeaderName),
    authParam: nonEmpty(custom.authParam),
  };
}

/** The messages the agent can use as earlier conversation; undefined when there are none. */
function requestHistory(messages: ChatMessage[]): HistoryEntry[] | undefined {
  const entries = messages
    .filter(
      (message) =>
        (message.role === 'user' || message.role === 'assistant') &&
        typeof message.content === 'string' &&
        message.content.trim() !== '',
    )
    .map(({ role, content }) => ({ role, content }));
  return entries.length > 0 ? entries : undefined;
}

function requestAttachments(files: AttachedFile[]): RequestAttachment[] | undefined {
  if (files.length === 0) return undefined;
  return files.map(({ name, type, base64 }) => ({ name, type, base64 }));
}
