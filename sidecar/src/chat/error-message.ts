import { APICallError, RetryError, UnsupportedFunctionalityError } from 'ai';
import { errorText } from '../log.js';

export interface ErrorContext {
  providerName: string;
  baseUrl: string;
  model: string;
  isCustom: boolean;
  /** Images sent with the question; a refusal of them gets its own message. */
  imageCount?: number;
}

/**
 * Turns a provider failure into a message the user can act on: the provider's
 * own words plus what to check. Status-less call errors are network failures.
 */
export function describeProviderError(error: unknown, context: ErrorContext): string {
  const cause = RetryError.isInstance(error) ? error.lastError : error;
  const imageRefusal = describeImageRefusal(cause, context);
  if (imageRefusal) return imageRefusal;
  if (!APICallError.isInstance(cause)) {
    return `${context.providerName} request failed: ${errorText(cause)}`;
  }
  const detail = cause.message.trim() || 'no details given';
  const status = cause.statusCode;
  if (status === undefined) {
    const where = context.isCustom ? ' and the provider base URL' : '';
    return `Could not reach ${context.providerName} at ${context.baseUrl}: ${networkDetail(cause)}. Check your network connection${where}.`;
  }
  if (status === 401 || status === 403) {
    return `${context.providerName} rejected the request (${status}): ${detail} Check the API key in Settings.`;
  }
  if (status === 404) {
    return `${context.providerName} returned 404: ${detail} Check that the model "${context.model}" exists for this provider.`;
  }
  if (status === 429) {
    return `${context.providerName} is rate limiting requests (429): ${detail} Wait a moment and try again, or check your plan and quota.`;
  }
  return `${context.providerName} returned an error (${status}): ${detail}`;
}

/**
 * Providers word a refusal of images in many ways ("image_url is only
 * supported by certain models", "does not support image input", a missing
 * vision projector); any client error about images, sent while the question
 * carried some, is treated as one so the user learns the image was not read.
 */
function describeImageRefusal(cause: unknown, context: ErrorContext): string | undefined {
  const count = context.imageCount ?? 0;
  if (count === 0) return undefined;
  let detail: string;
  if (UnsupportedFunctionalityError.isInstance(cause)) {
    detail = cause.message;
  } else if (APICallError.isInstance(cause)) {
    const status = cause.statusCode ?? 0;
    if (status < 400 || [401, 403, 429].includes(status)) return undefined;
    const text = `${cause.message} ${cause.responseBody ?? ''}`;
    if (!/image|vision|multimodal|modalit|mmproj/i.test(text)) return undefined;
    detail = `${cause.message.trim() || 'no details given'} (${status})`;
  } else {
    return undefined;
  }
  const what = count === 1 ? 'the attached image' : `the ${count} attached images`;
  return `${context.providerName} did not accept ${what} with model "${context.model}", so the question was not answered: ${detail}. Choose a model that accepts images, or ask without the attachment.`;
}

const NETWORK_CODES: Record<string, string> = {
  ECONNREFUSED: 'connection refused',
  ENOTFOUND: 'host not found',
  EAI_AGAIN: 'host name lookup failed',
  ETIMEDOUT: 'connection timed out',
  ECONNRESET: 'connection reset',
  EHOSTUNREACH: 'host unreachable',
  ENETUNREACH: 'network unreachable',
};

function networkDetail(error: APICallError): string {
  const cause = error.cause as { code?: unknown } | undefined;
  const code = cause && typeof cause.code === 'string' ? cause.code : undefined;
  if (code) return NETWORK_CODES[code] ? `${NETWORK_CODES[code]} (${code})` : code;
  return error.message.replace(/^Cannot connect to API:\s*/, '');
}

/** Removes a secret from text that is about to leave the process. */
export function redact(text: string, secret: string | undefined): string {
  if (!secret || secret.length < 4) return text;
  return text.split(secret).join('[redacted]');
}
