import type { IncomingMessage } from 'node:http';
import { fail, ok, type Result } from '../result.js';

export interface BodyError {
  status: 400 | 413 | 415;
  message: string;
}

/** Reads and parses a JSON request body, refusing oversized or non-JSON input. */
export async function readJsonBody(
  req: IncomingMessage,
  maxBytes: number,
): Promise<Result<unknown, BodyError>> {
  const contentType = req.headers['content-type'] ?? '';
  if (!/^application\/json\b/i.test(contentType)) {
    return fail({ status: 415, message: 'Content-Type must be application/json' });
  }
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req as AsyncIterable<Buffer>) {
    size += chunk.length;
    if (size > maxBytes) {
      return fail({ status: 413, message: `Request body exceeds ${maxBytes} bytes` });
    }
    chunks.push(chunk);
  }
  const text = Buffer.concat(chunks).toString('utf8');
  try {
    return ok(JSON.parse(text));
  } catch {
    return fail({ status: 400, message: 'Request body is not valid JSON' });
  }
}
