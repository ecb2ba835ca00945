import type { IncomingMessage, ServerResponse } from 'node:http';
import { fail, ok, type Result } from '../result.js';
import { sendError } from './respond.js';

export interface BodyError {
  status: 400 | 413 | 415 | 503;
  message: string;
  /** The rest of the body was left unread; the connection must close rather than drain it. */
  unread: boolean;
}

/**
 * Bytes of request bodies being received at once, across all requests. Each
 * body holds its declared length (or what has arrived, when none is declared)
 * until it is read, so a client cannot make the server buffer without bound
 * by opening many large uploads at the same time.
 */
export class BodyBudget {
  private inFlight = 0;

  constructor(readonly totalBytes: number) {}

  reserve(bytes: number): boolean {
    if (this.inFlight + bytes > this.totalBytes) return false;
    this.inFlight += bytes;
    return true;
  }

  release(bytes: number): void {
    this.inFlight = Math.max(0, this.inFlight - bytes);
  }

  get used(): number {
    return this.inFlight;
  }
}

/**
 * Reads and parses a JSON request body, refusing oversized or non-JSON input.
 * A body declared too large is refused before any of it is read.
 */
export function readJsonBody(
  req: IncomingMessage,
  maxBytes: number,
  budget: BodyBudget,
): Promise<Result<unknown, BodyError>> {
  const contentType = req.headers['content-type'] ?? '';
  // A refused body's connection is cut off, which aborts the request: expected, not a fault.
  req.on('error', () => undefined);
  if (!/^application\/json\b/i.test(contentType)) {
    return Promise.resolve(
      fail({ status: 415, message: 'Content-Type must be application/json', unread: true }),
    );
  }
  const limit = Math.min(maxBytes, budget.totalBytes);
  const tooLarge = () =>
    fail<BodyError>({ status: 413, message: `Request body exceeds ${limit} bytes`, unread: true });
  const busy = () =>
    fail<BodyError>({
      status: 503,
      message: 'Too many large requests are being received at once; try again shortly',
      unread: true,
    });

  const declared = req.headers['content-length'];
  const declaredBytes = declared === undefined ? undefined : Number(declared);
  if (declaredBytes !== undefined && declaredBytes > limit) return Promise.resolve(tooLarge());
  let reserved = 0;
  if (declaredBytes !== undefined) {
    if (!budget.reserve(declaredBytes)) return Promise.resolve(busy());
    reserved = declaredBytes;
  }

  return new Promise((resolve) => {
    const chunks: Buffer[] = [];
    let size = 0;
    const finish = (result: Result<unknown, BodyError>) => {
      req.off('data', onData);
      req.off('end', onEnd);
      req.off('close', onClose);
      req.off('error', onClose);
      budget.release(reserved);
      reserved = 0;
      // Stop reading: the refusal goes out and the connection closes.
      if (!result.ok && result.error.unread) req.pause();
      resolve(result);
    };
    const onData = (chunk: Buffer) => {
      size += chunk.length;
      if (size > limit) return finish(tooLarge());
      if (size > reserved) {
        if (!budget.reserve(size - reserved)) return finish(busy());
        reserved = size;
      }
      chunks.push(chunk);
    };
    const onEnd = () => {
      const text = Buffer.concat(chunks).toString('utf8');
      chunks.length = 0;
      try {
        finish(ok(JSON.parse(text)));
      } catch {
        finish(fail({ status: 400, message: 'Request body is not valid JSON', unread: false }));
      }
    };
    const onClose = () =>
      finish(fail({ status: 400, message: 'The request body was cut off', unread: false }));
    req.on('data', onData);
    req.on('end', onEnd);
    req.on('close', onClose);
    req.on('error', onClose);
  });
}

/** Answers a body refusal; a body left unread is not drained but cut off with the connection. */
export function sendBodyError(
  res: ServerResponse,
  error: BodyError,
  headers: Record<string, string>,
): void {
  sendError(
    res,
    error.status,
    error.message,
    error.unread ? { ...headers, Connection: 'close' } : headers,
  );
}
