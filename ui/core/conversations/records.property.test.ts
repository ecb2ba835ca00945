import fc from 'fast-check';
import { isIntactHistory, readConversation } from './records';

// Stored values as JSON.parse gives them, numbers included that JSON text can
// spell but not write back ("1e400" reads as Infinity).
const number = fc.oneof(fc.integer(), fc.double(), fc.constantFrom(Infinity, -Infinity));
const value = fc.letrec((tie) => ({
  any: fc.oneof(
    { depthSize: 'small' },
    fc.constant(null),
    fc.boolean(),
    number,
    fc.string(),
    fc.array(tie('any'), { maxLength: 3 }),
    fc.dictionary(fc.string(), tie('any'), { maxKeys: 3 }),
  ),
})).any;

// Records that look like conversations often enough to reach every branch.
const attachment = fc.record(
  { name: fc.oneof(fc.string(), value), type: fc.string(), size: fc.oneof(fc.nat(), number) },
  { requiredKeys: ['name', 'type'] },
);
const lineId = fc.oneof(fc.integer({ min: -1, max: 9 }), number);
const meeting = fc.record(
  {
    id: fc.oneof(fc.string(), value),
    lines: fc.oneof(fc.array(fc.oneof(fc.tuple(lineId, lineId), value), { maxLength: 3 }), value),
    clip: fc.oneof(fc.nat(), number, value),
  },
  { requiredKeys: ['id', 'lines'] },
);
const message = fc.record(
  {
    id: fc.oneof(fc.string(), value),
    role: fc.constantFrom('user', 'assistant', 'system'),
    content: fc.string(),
    timestamp: number,
    attachments: fc.oneof(fc.array(fc.oneof(attachment, value), { maxLength: 3 }), value),
    meeting: fc.oneof(meeting, value),
  },
  { requiredKeys: ['id', 'role', 'content', 'timestamp'] },
);
const conversation = fc.oneof(
  fc.record(
    {
      id: fc.string(),
      title: fc.oneof(fc.string(), value),
      messages: fc.oneof(fc.array(fc.oneof(message, value), { maxLength: 4 }), value),
      createdAt: number,
      updatedAt: number,
      extra: value,
    },
    { requiredKeys: ['id'] },
  ),
  value,
);

/** What a save writes and the next load reads. */
const stored = (record: unknown) => JSON.parse(JSON.stringify(record)) as unknown;

describe('readConversation (properties)', () => {
  it('never throws, and what it reads is saved and read back unchanged', () => {
    fc.assert(
      fc.property(conversation, (record) => {
        const read = readConversation(record);
        if (read === null) return;
        expect(readConversation(read)).toEqual(read);
        const saved = stored(read);
        expect(readConversation(saved)).toEqual(saved);
        // So a list of read records is not backed up again at the next save.
        expect(isIntactHistory([saved])).toBe(true);
      }),
    );
  });

  it('keeps every usable message, in order', () => {
    fc.assert(
      fc.property(fc.string(), fc.array(message, { maxLength: 5 }), (id, messages) => {
        const read = readConversation({ id, messages });
        const ids = messages
          .filter(
            (m) =>
              typeof m.id === 'string' &&
              (m.role === 'user' || m.role === 'assistant') &&
              Number.isFinite(m.timestamp),
          )
          .map((m) => m.id);
        expect(read?.messages.map((m) => m.id)).toEqual(ids);
      }),
    );
  });
});
