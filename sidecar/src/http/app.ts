import http, { type IncomingMessage, type ServerResponse } from 'node:http';
import { handleChat } from '../chat/chat-route.js';
import { DesignRelay, parseDesignUpdate } from '../design/design-relay.js';
import type { Logger } from '../log.js';
import { errorText } from '../log.js';
import type { Settings } from '../settings.js';
import type { ToolCatalog } from '../tools/tool-catalog.js';
import { readJsonBody } from './json-body.js';
import { checkRequest, corsHeaders, preflightHeaders } from './origin-guard.js';
import { logWhenDone } from './request-log.js';
import { sendError, sendJson } from './respond.js';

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

type Handler = (req: IncomingMessage, res: ServerResponse, cors: Record<string, string>) => Promise<void> | void;

/** Builds the HTTP server; call server.listen to start it. */
export function createApp(deps: AppDeps): App {
  const design = deps.design ?? new DesignRelay();
  const routes: Record<string, Partial<Record<string, Handler>>> = {
    '/api/chat/stream': {
      POST: (req, res, cors) => handleChat(req, res, deps, cors),
    },
    '/design': {
      POST: async (req, res, cors) => {
        const body = await readJsonBody(req, 64 * 1024);
        if (!body.ok) return sendError(res, body.error.status, body.error.message, cors);
        const update = parseDesignUpdate(body.value);
        if (!update.ok) return sendError(res, 400, update.error, cors);
        const delivered = design.publish(update.value);
        sendJson(res, 200, { ok: true, delivered }, cors);
      },
    },
    '/design/ping': {
      GET: (_req, res, cors) => sendJson(res, 200, { ok: true }, cors),
    },
    '/design/events': {
      GET: (_req, res, cors) => design.subscribe(res, cors),
    },
  };

  const server = http.createServer((req, res) => {
    logWhenDone(req, res, deps.logger);
    const decision = checkRequest(req, deps.settings.allowedOrigins, boundPort());
    if (decision.kind === 'refuse') return sendError(res, 403, decision.reason);
    if (decision.kind === 'preflight') {
      res.writeHead(204, preflightHeaders(decision.corsOrigin));
      return res.end();
    }
    const cors = decision.corsOrigin ? corsHeaders(decision.corsOrigin) : {};
    const pathname = (req.url ?? '/').split('?')[0] ?? '/';
    const route = routes[pathname];
    if (!route) return sendError(res, 404, 'Not found', cors);
    const handler = route[req.method ?? ''];
    if (!handler) return sendError(res, 405, 'Method not allowed', { ...cors, Allow: Object.keys(route).join(', ') });
    Promise.resolve(handler(req, res, cors)).catch((error: unknown) => {
      deps.logger.error('http', `Handler failed for ${pathname}: ${errorText(error)}`);
      if (!res.headersSent) sendError(res, 500, 'Internal error', cors);
      else res.end();
    });
  });
  server.on('close', () => design.close());

  function boundPort(): number {
    const address = server.address();
    return typeof address === 'object' && address ? address.port : deps.settings.port;
  }

  return { server, design, port: boundPort };
}
