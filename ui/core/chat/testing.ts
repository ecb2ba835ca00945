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

/**
 * A fake agent server for `fetch`: each request gets a body that the test
 * feeds by hand. Aborting a request errors its body, as a real fetch does.
 */
export function fakeAgentServer() {
  const requests: { url: string; init: RequestInit; body: Record<string, unknown> }[] = [];
  const streams: ReadableStreamDefaultController<Uint8Array>[] = [];
  const fetch = vi.fn(async (url: string | URL | Request, init: RequestInit = {}) => {
    init.signal?.throwIfAborted();
    requests.push({ url: String(url), init, body: JSON.parse(String(init.body)) });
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
  return {
    fetch,
    requests,
    send(events: unknown[], request = streams.length - 1) {
      streams[request].enqueue(encoder.encode(events.map(sseLine).join('')));
    },
    end(request = streams.length - 1) {
      streams[request].close();
    },
    drop(request = streams.length - 1) {
      streams[request].error(new TypeError('network error'));
    },
  };
}

export type FakeAgentServer = ReturnType<typeof fakeAgentServer>;
