import type { IncomingMessage, ServerResponse } from 'node:http';
import type { Logger } from '../log.js';

/**
 * Logs one line per request once its response is over: method, path, status
 * and duration. Only the path is logged, never the query string or headers,
 * which is where credentials would travel. Successful answers on `quietPaths`
 * (the host's liveness check, every few seconds all day) are not logged.
 */
export function logWhenDone(
  req: IncomingMessage,
  res: ServerResponse,
  logger: Logger,
  quietPaths: ReadonlySet<string> = new Set(),
): void {
  const started = process.hrtime.bigint();
  const pathOnly = (req.url ?? '/').split('?')[0] ?? '/';
  res.once('close', () => {
    if (quietPaths.has(pathOnly) && res.statusCode < 400) return;
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    const interrupted = res.writableFinished ? '' : ' (client closed)';
    logger.info(
      'http',
      `${req.method} ${pathOnly} ${res.statusCode} ${ms.toFixed(1)}ms${interrupted}`,
    );
  });
}
