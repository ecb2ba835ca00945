import http, { type IncomingMessage, type ServerResponse } from 'node:http';
import { errorText, type Logger } from '../log.js';
import { hasAccessToken } from './access-token.js';
import { checkRequest, corsHeaders, preflightHeaders } from './origin-guard.js';
import { logWhenDone } from './request-log.js';
import { sendError, sendJson } from './respond.js';
import { proofReply } from './sidecar-proof.js';

/** Answers one request; `cors` holds the headers the caller's origin needs on every reply. */
export type Handler = (
  req: IncomingMessage,
  res: ServerResponse,
  cors: Record<string, string>,
) => Promise<void> | void;

/** Path, then method, to handler. A path is matched without its query string. */
export type Routes = Record<string, Partial<Record<string, Handler>>>;

export interface HttpServerOptions {
  routes: Routes;
  allowedOrigins: ReadonlySet<string>;
  /** The configured port; the Host check uses the bound one once listening. */
  port: number;
  logger: Logger;
  /** When set, every request but a preflight must carry it (see access-token.ts). */
  accessToken?: string | undefined;
  /** The launch's proof secret: `/health` answers a nonce with its MAC (see sidecar-proof.ts). */
  proofKey?: string | undefined;
  /** Paths whose clients may put the token in the query instead of the header. */
  queryTokenPaths?: ReadonlySet<string>;
  /** Paths whose successful requests are not logged. */
  quietPaths?: ReadonlySet<string>;
  /** Time allowed to receive a request's headers, and the whole request. */
  headersTimeoutMs: number;
  requestTimeoutMs: number;
}

export interface HttpServer {
  server: http.Server;
  /** The port actually bound (differs from the setting when it is 0). */
  port(): number;
}

/**
 * Builds a server that guards every request by origin and host before routing
 * it; call server.listen to start it. A handler that throws gets a 500 if it
 * has not answered yet, so no request is left hanging.
 */
export function createHttpServer(options: HttpServerOptions): HttpServer {
  const { routes, logger } = options;
  const serverOptions: http.ServerOptions = {
    headersTimeout: options.headersTimeoutMs,
    requestTimeout: options.requestTimeoutMs,
    // Stalled requests are found by a periodic sweep; sweep often enough for the limits to bite.
    connectionsCheckingInterval: Math.max(
      10,
      Math.min(5_000, Math.floor(Math.min(options.headersTimeoutMs, options.requestTimeoutMs) / 4)),
    ),
  };
  const queryTokenPaths = options.queryTokenPaths ?? new Set<string>();
  const server = http.createServer(serverOptions, (req, res) => {
    logWhenDone(req, res, logger, options.quietPaths);
    const decision = checkRequest(req, options.allowedOrigins, boundPort());
    if (decision.kind === 'refuse') return sendError(res, 403, decision.reason);
    if (decision.kind === 'preflight') {
      res.writeHead(204, preflightHeaders(decision.corsOrigin));
      return res.end();
    }
    const cors = decision.corsOrigin ? corsHeaders(decision.corsOrigin) : {};
    const proof = proofReply(req, options.proofKey);
    if (proof) return sendJson(res, 200, { ok: true }, { ...cors, ...proof });
    if (options.accessToken && !hasAccessToken(req, options.accessToken, queryTokenPaths)) {
      return sendError(res, 403, 'Missing or wrong access token', { ...cors, Connection: 'close' });
    }
    const pathname = (req.url ?? '/').split('?')[0] ?? '/';
    const route = routes[pathname];
    if (!route) return sendError(res, 404, 'Not found', cors);
    const handler = route[req.method ?? ''];
    if (!handler) {
      return sendError(res, 405, 'Method not allowed', {
        ...cors,
        Allow: Object.keys(route).join(', '),
      });
    }
    Promise.resolve(handler(req, res, cors)).catch((error: unknown) => {
      logger.error('http', `Handler failed for ${pathname}: ${errorText(error)}`);
      if (!res.headersSent) sendError(res, 500, 'Internal error', cors);
      else res.end();
    });
  });

  function boundPort(): number {
    const address = server.address();
    return typeof address === 'object' && address ? address.port : options.port;
  }

  return { server, port: boundPort };
}
