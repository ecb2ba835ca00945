import type { ServerResponse } from 'node:http';

/** Starts a Server-Sent Events reply. Extra headers carry CORS when needed. */
export function openEventStream(
  res: ServerResponse,
  extraHeaders: Record<string, string> = {},
): void {
  res.writeHead(200, {
    ...extraHeaders,
    'Content-Type': 'text/event-stream; charset=utf-8',
    'Cache-Control': 'no-cache, no-transform',
    Connection: 'keep-alive',
    'X-Accel-Buffering': 'no',
  });
  res.flushHeaders();
}

/**
 * Writes one event as a single "data:" line. JSON.stringify never emits a raw
 * line feed, so every event stays on one line; the blank line after it is the
 * standard SSE terminator that EventSource clients need to dispatch.
 */
export function writeEvent(res: ServerResponse, payload: unknown): boolean {
  if (res.writableEnded || res.destroyed) return false;
  return res.write(`data: ${JSON.stringify(payload)}\n\n`);
}

/** A comment line: ignored by clients, keeps idle connections from timing out. */
export function writeComment(res: ServerResponse, text: string): void {
  if (res.writableEnded || res.destroyed) return;
  res.write(`: ${text}\n\n`);
}
