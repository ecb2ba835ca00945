import { readSseEvents } from './sseReader';
import { sseLine, streamOf } from './testing';

afterEach(() => vi.restoreAllMocks());

async function eventsOf(chunks: (string | Uint8Array)[]) {
  const events: unknown[] = [];
  await readSseEvents(streamOf(chunks), (event) => events.push(event));
  return events;
}

describe('readSseEvents', () => {
  it('joins lines split across chunks, mid-line and mid-character', async () => {
    const bytes = new TextEncoder().encode(sseLine({ type: 'token', content: 'héllo ✓' }));
    const cut = bytes.indexOf(0xc3) + 1; // inside the two bytes of "é"
    const check = bytes.indexOf(0xe2) + 2; // inside the three bytes of "✓"
    const events = await eventsOf([
      'data: {"type":"tok',
      'en","content":"a"}\n',
      bytes.slice(0, cut),
      bytes.slice(cut, check),
      bytes.slice(check),
    ]);
    expect(events).toEqual([
      { type: 'token', content: 'a' },
      { type: 'token', content: 'héllo ✓' },
    ]);
  });

  it('handles data lines one by one, skipping other lines, empty data and bad JSON', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const events = await eventsOf([
      ': comment\nevent: message\ndata:\ndata: {"n":1}\r\ndata:{"n":2}\n',
      'data: {"n":3}{"n":4}\ndata: {"n":5}\n',
    ]);
    expect(events).toEqual([{ n: 1 }, { n: 2 }, { n: 5 }]);
    expect(error).toHaveBeenCalledTimes(1);
    expect(error.mock.calls[0].slice(0, 2)).toEqual([
      '[ui] Failed parsing SSE line:',
      'data: {"n":3}{"n":4}',
    ]);
  });

  it('drops an unfinished last line', async () => {
    expect(await eventsOf(['data: {"n":1}\ndata: {"n":2}'])).toEqual([{ n: 1 }]);
  });

  it('stops quietly once aborted', async () => {
    const controller = new AbortController();
    const events: unknown[] = [];
    await readSseEvents(
      streamOf(['data: {"n":1}\ndata: {"n":2}\n', 'data: {"n":3}\n']),
      (event) => {
        events.push(event);
        controller.abort();
      },
      controller.signal,
    );
    expect(events).toEqual([{ n: 1 }]);
  });
});
