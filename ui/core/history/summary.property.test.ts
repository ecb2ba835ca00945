import fc from 'fast-check';
import type { ChatMessage } from '../conversations/types';
import { extractTopicsFromMessage, summarizeChat } from './summary';

const LABELS = [
  'Code Implementation',
  'Problem Solving',
  'Assistance Request',
  'Explanations',
  'Feature Development',
];

// Texts built from the rules' own keys often enough that sections form and merge.
const text = fc.oneof(
  fc.string(),
  fc
    .array(
      fc.oneof(
        fc.constantFrom('code', 'Bug', 'help', 'how to', 'ADD', 'error', 'completed', 'failed'),
        fc.constantFrom('what', 'deploy', 'İstanbul', 'ǅemal', '', ' ', '\n', 'this'),
        fc.string({ maxLength: 6 }),
      ),
      { maxLength: 8 },
    )
    .map((words) => words.join(' ')),
);
const messages = fc.array(
  fc.record({
    id: fc.string(),
    role: fc.constantFrom<ChatMessage['role']>('user', 'assistant'),
    content: text,
    timestamp: fc.nat(),
  }),
  { maxLength: 10 },
);
const conversationOf = (list: ChatMessage[]) => ({
  id: 'c',
  title: '',
  messages: list,
  createdAt: 0,
  updatedAt: 0,
});

describe('summarizeChat (properties)', () => {
  it('gives a sentence and an outline that covers every message and topic', () => {
    fc.assert(
      fc.property(messages, (list) => {
        const { oneSentenceSummary, chatOutline } = summarizeChat(conversationOf(list));
        expect(oneSentenceSummary).toMatch(/^(A|This) conversation /);
        if (list.length === 0) {
          expect(chatOutline).toEqual([]);
          return;
        }
        expect(chatOutline.length).toBeGreaterThanOrEqual(1);
        expect(chatOutline.length).toBeLessThanOrEqual(list.length);
        const everyTopic = new Set(list.flatMap(extractTopicsFromMessage));
        const outlined = chatOutline.flatMap((section) => section.keyTopics);
        expect(new Set(outlined)).toEqual(everyTopic);
        for (const { title, keyTopics } of chatOutline) {
          expect(new Set(keyTopics).size).toBe(keyTopics.length);
          keyTopics.forEach((label) => expect(LABELS).toContain(label));
          if (keyTopics.length > 0) expect(title).toBe(keyTopics[0]);
        }
      }),
    );
  });

  it('gives the same summary with the lower-cased texts handed in', () => {
    fc.assert(
      fc.property(messages, (list) => {
        const lowerCase = list.map((message) => message.content.toLowerCase());
        expect(summarizeChat(conversationOf(list), lowerCase)).toEqual(
          summarizeChat(conversationOf(list)),
        );
      }),
    );
  });

  it('gives a message without topics a section of its own, and joins lists without new splits', () => {
    fc.assert(
      fc.property(messages, messages, (first, second) => {
        const joined = summarizeChat(conversationOf([...first, ...second])).chatOutline;
        const untopical = [...first, ...second].filter(
          (message) => extractTopicsFromMessage(message).length === 0,
        );
        expect(joined.filter((section) => section.keyTopics.length === 0)).toHaveLength(
          untopical.length,
        );
        // A section's topics only grow, so what followed on in either list
        // still follows on after them.
        const apart =
          summarizeChat(conversationOf(first)).chatOutline.length +
          summarizeChat(conversationOf(second)).chatOutline.length;
        expect(joined.length).toBeLessThanOrEqual(apart);
      }),
    );
  });
});
