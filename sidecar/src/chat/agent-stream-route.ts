import type { IncomingMessage, ServerResponse } from 'node:http';
import { readJsonBody, sendBodyError } from '../http/json-body.js';
import { sendError } from '../http/respond.js';
import { openEventStream, writeEvent } from '../http/sse.js';
import type { Result } from '../result.js';
import type { ChatEvent, EmitEvent } from './chat-events.js';
import type { ChatDeps } from './chat-route.js';
import { redact } from './error-message.js';

/**
 * The frame of a route that streams a model's run as chat events: a body that
 * cannot be the route's request is answered with HTTP 400; after that every
 * outcome, an unexpected failure included, ends the stream with an event,
 * never a hang. Closing the connection is how the client cancels, and the key
 * never travels back, even inside a provider's echoed error text.
 */
export async function serveAgentStream<Request extends { apiKey?: string }>(
  route: {
    req: IncomingMessage;
    res: ServerResponse;
    deps: ChatDeps;
    cors: Record<string, string>;
    /** The log's scope for an unexpected failure. */
    scope: string;
  },
  parse: (body: unknown) => Result<Request>,
  stream: (request: Request, signal: AbortSignal, emit: EmitEvent) => Promise<void>,
) {
  const { req, res, deps, cors, scope } = route;
  const body = await readJsonBody(req, deps.settings.maxBodyBytes, deps.bodies);
  if (!body.ok) return sendBodyError(res, body.error, cors);
  const request = parse(body.value);
  if (!request.ok) return sendError(res, 400, request.error, cors);

  const { apiKey } = request.value;
  openEventStream(res, cors);
  const abort = new AbortController();
  res.once('close', () => {
    if (!res.writableFinished) abort.abort();
  });
  const emit: EmitEvent = (event) => writeEvent(res, scrub(event, apiKey));
  try {
    await deps.starts.turn();
    if (!abort.signal.aborted) await stream(request.value, abort.signal, emit);
  } catch (error) {
    deps.logger.error(scope, `Unexpected failure: ${redact(String(error), apiKey)}`);
    emit({ type: 'error', error: 'The agent failed unexpectedly. Try again.' });
  }
  res.end();
}

function scrub(event: ChatEvent, apiKey: string | undefined): ChatEvent {
  if (event.type === 'error') return { ...event, error: redact(event.error, apiKey) };
  return event;
}
