import type { IncomingMessage, ServerResponse } from 'node:http';
import { z } from 'zod';
import { readJsonBody, sendBodyError, type BodyBudget } from '../http/json-body.js';
import { redact } from '../chat/error-message.js';
import { sendError, sendJson } from '../http/respond.js';
import type { Logger } from '../log.js';
import { listModels, type Fetch } from './model-listing.js';
import { transcribe } from './transcription.js';
import { authTypeSchema } from './provider-auth.js';

const optionalText = z
  .string()
  .nullish()
  .transform((value) => value ?? undefined);

const listingSchema = z.object({
  baseUrl: z.string().trim().min(1, 'must not be empty'),
  apiKey: optionalText,
  authType: authTypeSchema.nullish().transform((value) => value ?? undefined),
  customHeaderName: optionalText,
  authParam: optionalText,
});

export interface ModelsRouteDeps {
  logger: Logger;
  bodies: BodyBudget;
  fetch?: Fetch;
}

/**
 * POST /api/providers/models: the models of a custom provider, listed here
 * rather than by the page so that the page's content policy need not name
 * every server a user adds. Answers `{ models }`, or HTTP 502 with the
 * server's refusal in plain words.
 */
export async function handleListModels(
  req: IncomingMessage,
  res: ServerResponse,
  deps: ModelsRouteDeps,
  cors: Record<string, string>,
) {
  const body = await readJsonBody(req, 64 * 1024, deps.bodies);
  if (!body.ok) return sendBodyError(res, body.error, cors);
  const parsed = listingSchema.safeParse(body.value);
  if (!parsed.success) {
    const problems = parsed.error.issues.map((i) => `${i.path.join('.') || 'body'}: ${i.message}`);
    return sendError(res, 400, `Invalid model listing request (${problems.join('; ')})`, cors);
  }
  const request = parsed.data;
  const listed = await listModels(request, deps.fetch);
  if (!listed.ok) {
    // A server may echo the key it refused; it goes no further.
    const message = redact(listed.error, request.apiKey?.trim());
    deps.logger.warn('providers', `model listing failed: ${message}`);
    return sendError(res, 502, message, cors);
  }
  deps.logger.info('providers', `listed ${listed.value.length} models`);
  sendJson(res, 200, { models: listed.value }, cors);
}

const transcriptionSchema = z.object({
  baseUrl: z.string().trim().min(1, 'must not be empty'),
  apiKey: optionalText,
  authType: authTypeSchema.nullish().transform((value) => value ?? undefined),
  customHeaderName: optionalText,
  authParam: optionalText,
  model: z.string().trim().min(1, 'must not be empty'),
  /** A WAV file in Base64. */
  audio: z.string().min(1, 'must not be empty'),
});

/** Audio of one utterance; a minute of 16 kHz 16-bit mono is about 2 MB. */
const MAX_TRANSCRIPTION_BODY = 32 * 1024 * 1024;

/**
 * POST /api/transcribe: one utterance to text at a custom OpenAI-compatible
 * transcription server (a local whisper server), for the same reason the
 * listing goes through here. Answers `{ text }`, or HTTP 502 with the
 * server's refusal in plain words.
 */
export async function handleTranscribe(
  req: IncomingMessage,
  res: ServerResponse,
  deps: ModelsRouteDeps,
  cors: Record<string, string>,
) {
  const body = await readJsonBody(req, MAX_TRANSCRIPTION_BODY, deps.bodies);
  if (!body.ok) return sendBodyError(res, body.error, cors);
  const parsed = transcriptionSchema.safeParse(body.value);
  if (!parsed.success) {
    const problems = parsed.error.issues.map((i) => `${i.path.join('.') || 'body'}: ${i.message}`);
    return sendError(res, 400, `Invalid transcription request (${problems.join('; ')})`, cors);
  }
  const { audio, ...request } = parsed.data;
  const heard = await transcribe({ ...request, audio: Buffer.from(audio, 'base64') }, deps.fetch);
  if (!heard.ok) {
    const message = redact(heard.error, request.apiKey?.trim());
    deps.logger.warn('providers', `transcription failed: ${message}`);
    return sendError(res, 502, message, cors);
  }
  sendJson(res, 200, { text: heard.value }, cors);
}
