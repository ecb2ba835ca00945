import { deliverAnswer } from './toolAnswer';

afterEach(() => vi.useRealTimers());

describe('deliverAnswer', () => {
  const refusal = (status: number, error: string) => Response.json({ error }, { status });

  it.each([
    ['a 200', () => Response.json({ ok: true }), null],
    [
      'a 404 (nothing waits any more)',
      () => refusal(404, 'No tool call is waiting for this confirmation'),
      'No tool call is waiting for this confirmation (HTTP 404)',
    ],
    [
      'a 403',
      () => refusal(403, 'Missing or wrong access token'),
      'Missing or wrong access token (HTTP 403)',
    ],
    [
      'another success status',
      () => new Response(null, { status: 204, statusText: 'No Content' }),
      'No Content (HTTP 204)',
    ],
    [
      'a refusal without a text',
      () => new Response('<html>', { status: 502, statusText: '' }),
      'no reason given (HTTP 502)',
    ],
    [
      'a network error',
      () => Promise.reject(new TypeError('Failed to fetch')),
      'the assistant could not be reached (Failed to fetch)',
    ],
  ])('after %s', async (_name, reply, reason) => {
    const delivery = await deliverAnswer(async () => reply());
    expect(delivery).toEqual(reason === null ? { delivered: true } : { delivered: false, reason });
  });

  it('gives up on a reply that does not come, and aborts the request', async () => {
    vi.useFakeTimers();
    let aborted = false;
    const delivery = deliverAnswer(
      (signal) =>
        new Promise<Response>((_, reject) =>
          signal.addEventListener('abort', () => {
            aborted = true;
            reject(new DOMException('The operation was aborted.', 'AbortError'));
          }),
        ),
    );
    await vi.advanceTimersByTimeAsync(10_000);
    expect(aborted).toBe(true);
    await expect(delivery).resolves.toEqual({
      delivered: false,
      reason: 'no reply within 10 seconds',
    });
  });
});
