import fc from 'fast-check';
import { readSseEvents } from './sseReader';
import { streamOf } from './testing';

beforeEach(() => vi.spyOn(console, 'error').mockImplementation(() => {}));
afterEach(() => vi.restoreAllMocks());

async function eventsOf(chunks: Uint8Array[]) {
  const events: unknown[] = [];
  await readSseEvents(streamOf(chunks), (event) => events.push(event));
  return events;
}

/** The bytes cut at the given positions (in any order, repeats give empty chunks). */
function cutAt(bytes: Uint8Array, positions: number[]): Uint8Array[] {
  const cuts = positions.map((p) => p % (bytes.length + 1)).sort((a, b) => a - b);
  const chunks: Uint8Array[] = [];
  let start = 0;
  for (const cut of [...cuts, bytes.length]) {
    chunks.push(bytes.slice(start, cut));
    start = cut;
  }
  return chunks;
}

const encoder = new TextEncoder();

/** A line the server may send: an event, or one a reader has to step over. */
const line = fc.oneof(
  fc.jsonValue().map((event) => ({ event, text: `data: ${JSON.stringify(event)}` })),
  fc
    .constantFrom(': ping', 'event: message', 'data:', 'data: {"broken"', 'id: 7', '')
    .map((text) => ({ event: undefined, text })),
);

describe('readSseEvents (properties)', () => {
  it('gives back every event sent, in order, with its line endings and any chunking', async () => {
    await fc.assert(
      fc.asyncProperty(
        fc.array(line, { maxLength: 12 }),
        fc.constantFrom('\n', '\r\n'),
        fc.array(fc.nat(), { maxLength: 8 }),
        async (lines, ending, positions) => {
          const bytes = encoder.encode(lines.map(({ text }) => text + ending).join(''));
          const expected = lines
            .filter(({ event }) => event !== undefined)
            .map(({ event }) => JSON.parse(JSON.stringify(event)));
          expect(await eventsOf(cutAt(bytes, positions))).toEqual(expected);
        },
      ),
    );
  });

  it('gives the same events for any split of any bytes, and never throws', async () => {
    // Bytes with many line breaks and "data:" prefixes, so that lines are
    // short and some of them parse.
    const piece = fc.oneof(
      fc.uint8Array({ maxLength: 6 }),
      fc
        .constantFrom('\n', 'data: ', 'data: "é✓"\n', 'data: {"a":[1,2]}\n', '\r\n')
        .map((text) => encoder.encode(text)),
    );
    await fc.assert(
      fc.asyncProperty(
        fc.array(piece, { maxLength: 16 }),
        fc.array(fc.nat(), { maxLength: 8 }),
        async (pieces, positions) => {
          const bytes = new Uint8Array(pieces.flatMap((p) => [...p]));
          expect(await eventsOf(cutAt(bytes, positions))).toEqual(await eventsOf([bytes]));
        },
      ),
    );
  });
});
