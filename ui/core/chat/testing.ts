// Fakes of the agent server's reply for tests and the benchmark.

const encoder = new TextEncoder();

/** A body that hands out the given chunks (text or bytes) one read at a time. */
export function streamOf(chunks: (string | Uint8Array)[]): ReadableStream<Uint8Array> {
  let next = 0;
  return new ReadableStream<Uint8Array>(
    {
      pull(controller) {
        if (next >= chunks.length) return controller.close();
        const chunk = chunks[next++];
        controller.enqueue(typeof chunk === 'string' ? encoder.encode(chunk) : chunk);
      },
    },
    { highWaterMark: 0 },
  );
}

/** One "data:" line for an event. */
export const sseLine = (event: unknown) => `data: ${JSON.stringify(event)}\n\n`;

interface SeenRequest {
  url: string;
  init: RequestInit;
  body: Record<string, unknown>;
}

/** `reply`, or an AbortError once `signal` aborts first, as a real fetch does. */
function untilAborted(reply: Promise<Response>, signal: AbortSignal | null | undefined) {
  if (!signal) return reply;
  return Promise.race([
    reply,
    new Promise<never>((_, reject) =>
      signal.addEventListener('abort', () =>
        reject(new DOMException('The operation was aborted.', 'AbortError')),
      ),
    ),
  ]);
}

/**
 * A fake agent server for `fetch`: each chat request gets a body that the test
 * feeds by hand. Aborting a request errors its body, as a real fetch does.
 * Answers to tool confirmations are collected in `confirms` and get
 * `confirmReply` (200 {"ok": true} unless a test changes it; a promise that
 * never settles is a sidecar that never replies).
 */
export function fakeAgentServer() {
  const requests: SeenRequest[] = [];
  const confirms: SeenRequest[] = [];
  const streams: ReadableStreamDefaultController<Uint8Array>[] = [];
  const server = {
    confirmReply: (): Response | Promise<Response> => Response.json({ ok: true }),
  };
  const fetch = vi.fn(async (url: string | URL | Request, init: RequestInit = {}) => {
    init.signal?.throwIfAborted();
    const seen = { url: String(url), init, body: JSON.parse(String(init.body)) };
    if (seen.url.endsWith('/api/chat/confirm')) {
      confirms.push(seen);
      return untilAborted(Promise.resolve(server.confirmReply()), init.signal);
    }
    requests.push(seen);
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        streams.push(controller);
        init.signal?.addEventListener('abort', () =>
          controller.error(new DOMException('The operation was aborted.', 'AbortError')),
        );
      },
    });
    return new Response(body, { status: 200 });
  });
  return Object.assign(server, {
    fetch,
    requests,
    confirms,
    send(events: unknown[], request = streams.length - 1) {
      streams[request].enqueue(encoder.encode(events.map(sseLine).join('')));
    },
    end(request = streams.length - 1) {
      streams[request].close();
    },
    drop(request = streams.length - 1) {
      streams[request].error(new TypeError('network error'));
    },
  });
}

export type FakeAgentServer = ReturnType<typeof fakeAgentServer>;
