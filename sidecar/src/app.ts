import type http from 'node:http';
import { handleChat } from './chat/chat-route.js';
import { StartQueue } from './chat/start-queue.js';
import { handleConfirm } from './chat/confirm-route.js';
import { handleNotes } from './notes/notes-route.js';
import { DesignRelay, parseDesignUpdate } from './design/design-relay.js';
import { createHttpServer, type Routes } from './http/http-server.js';
import { BodyBudget, readJsonBody, sendBodyError } from './http/json-body.js';
import { sendError, sendJson } from './http/respond.js';
import type { Logger } from './log.js';
import type { Settings } from './settings.js';
import { handleListModels, handleTranscribe } from './providers/provider-routes.js';
import { PendingConfirmations } from './tools/confirmations.js';
import type { ToolCatalog } from './tools/tool-catalog.js';

export interface AppDeps {
  settings: Settings;
  tools: ToolCatalog;
  logger: Logger;
  design?: DesignRelay;
}

export interface App {
  server: http.Server;
  design: DesignRelay;
  /** The port actually bound (differs from the setting when it is 0). */
  port(): number;
}

/** The sidecar's routes on a guarded HTTP server; call server.listen to start it. */
export function createApp(deps: AppDeps): App {
  const design = deps.design ?? new DesignRelay();
  const confirmations = new PendingConfirmations(deps.settings.confirmTimeoutMs);
  const bodies = new BodyBudget(deps.settings.maxBodyBytesInFlight);
  const chat = { ...deps, confirmations, bodies, starts: new StartQueue() };
  const routes: Routes = {
    '/api/chat/stream': {
      POST: (req, res, cors) => handleChat(req, res, chat, cors),
    },
    '/api/notes/stream': {
      POST: (req, res, cors) => handleNotes(req, res, chat, cors),
    },
    '/api/chat/confirm': {
      POST: (req, res, cors) => handleConfirm(req, res, confirmations, bodies, cors),
    },
    '/api/providers/models': {
      POST: (req, res, cors) => handleListModels(req, res, { logger: deps.logger, bodies }, cors),
    },
    '/api/transcribe': {
      POST: (req, res, cors) => handleTranscribe(req, res, { logger: deps.logger, bodies }, cors),
    },
    '/design': {
      POST: async (req, res, cors) => {
        const body = await readJsonBody(req, 64 * 1024, bodies);
        if (!body.ok) return sendBodyError(res, body.error, cors);
        const update = parseDesignUpdate(body.value);
        if (!update.ok) return sendError(res, 400, update.error, cors);
        const delivered = design.publish(update.value);
        sendJson(res, 200, { ok: true, delivered }, cors);
      },
    },
    // The host's liveness check of the process it supervises.
    '/health': {
      GET: (_req, res, cors) => sendJson(res, 200, { ok: true }, cors),
    },
    '/design/ping': {
      GET: (_req, res, cors) => sendJson(res, 200, { ok: true }, cors),
    },
    '/design/events': {
      GET: (_req, res, cors) => design.subscribe(res, cors),
    },
  };

  const { server, port } = createHttpServer({
    routes,
    allowedOrigins: deps.settings.allowedOrigins,
    port: deps.settings.port,
    logger: deps.logger,
    accessToken: deps.settings.accessToken,
    proofKey: deps.settings.proofKey,
    // EventSource cannot send headers, so the design stream takes the token in its address.
    queryTokenPaths: new Set(['/design/events']),
    quietPaths: new Set(['/health']),
    headersTimeoutMs: deps.settings.headersTimeoutMs,
    requestTimeoutMs: deps.settings.requestTimeoutMs,
  });
  server.on('close', () => design.close());
  return { server, design, port };
}
