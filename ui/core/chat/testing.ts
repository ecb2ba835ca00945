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
