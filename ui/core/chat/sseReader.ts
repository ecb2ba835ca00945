// Reads a Server-Sent Events body in which every event is one
// "data: {json}" line. Bytes are decoded as a stream, so a character split
// between two chunks is kept whole, and lines are buffered across chunks.

const DATA_PREFIX = 'data:';

/** Handles one line; calls `onEvent` with the parsed payload of a non-empty data line. */
export function handleSseLine(line: string, onEvent: (event: unknown) => void): void {
  if (!line.startsWith(DATA_PREFIX)) return;
  const payload = line.slice(DATA_PREFIX.length).trim();
  if (!payload) return;
  let event: unknown;
  try {
    event = JSON.parse(payload);
  } catch (error) {
    console.error('[ui] Failed parsing SSE line:', line, error);
    return;
  }
  onEvent(event);
}

/**
 * Feeds every data line of `body` to `onEvent`, in order, until the body ends.
 * An unfinished last line is dropped. Stops early, without an error, once
 * `signal` is aborted; read errors reject.
 */
export async function readSseEvents(
  body: ReadableStream<Uint8Array>,
  onEvent: (event: unknown) => void,
  signal?: AbortSignal,
): Promise<void> {
  const reader = body.getReader();
  const decoder = new TextDecoder();
  let buffer = '';
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done || signal?.aborted) return;
      buffer += decoder.decode(value, { stream: true });
      const lines = buffer.split('\n');
      buffer = lines.pop() ?? '';
      for (const line of lines) {
        handleSseLine(line, onEvent);
        if (signal?.aborted) return;
      }
    }
  } finally {
    if (signal?.aborted) reader.cancel().catch(() => {});
    reader.releaseLock();
  }
}
