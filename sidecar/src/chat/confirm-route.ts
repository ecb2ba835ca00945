import type { IncomingMessage, ServerResponse } from 'node:http';
import { z } from 'zod';
import { readJsonBody, sendBodyError, type BodyBudget } from '../http/json-body.js';
import { sendError, sendJson } from '../http/respond.js';
import type { PendingConfirmations } from '../tools/confirmations.js';

const answerSchema = z.object({ id: z.string().min(1), allow: z.boolean() });

/**
 * POST /api/chat/confirm: the user's answer to a "tool_confirm" event. 404
 * means nothing waits under that id any more (answered, timed out, or its
 * chat was cancelled), so the client can tell a late click from a lost one.
 */
export async function handleConfirm(
  req: IncomingMessage,
  res: ServerResponse,
  confirmations: PendingConfirmations,
  bodies: BodyBudget,
  cors: Record<string, string>,
) {
  const body = await readJsonBody(req, 4 * 1024, bodies);
  if (!body.ok) return sendBodyError(res, body.error, cors);
  const parsed = answerSchema.safeParse(body.value);
  if (!parsed.success) {
    return sendError(res, 400, 'Expected {"id": string, "allow": boolean}', cors);
  }
  if (!confirmations.answer(parsed.data.id, parsed.data.allow)) {
    return sendError(res, 404, 'No tool call is waiting for this confirmation', cors);
  }
  sendJson(res, 200, { ok: true }, cors);
}
