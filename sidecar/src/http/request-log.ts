import type { IncomingMessage, ServerResponse } from 'node:http';
import type { Logger } from '../log.js';

/**
 * Logs one line per request once its response is over: method, path, status
 * and duration. Only the path is logged, never the query string or headers,
 * which is where credentials would travel.
 */
export function logWhenDone(req: IncomingMessage, res: ServerResponse, logger: Logger): void {
  const started = process.hrtime.bigint();
  const pathOnly = (req.url ?? '/').split('?')[0];
  res.once('close', () => {
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    const interrupted = res.writableFinished ? '' : ' (client closed)';
    logger.info(
      'http',
      `${req.method} ${pathOnly} ${res.statusCode} ${ms.toFixed(1)}ms${interrupted}`,
    );
  });
}
