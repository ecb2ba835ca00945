import type { ChatMessage, Conversation } from '../conversations/types';

// A conversation's summary is worked out in the page from its stored messages
// by keyword rules; no model is asked, so it is cheap enough to recompute for
// every conversation each time the history browser opens.

/** Consecutive messages that share a topic. */
export interface ChatSection {
  title: string;
  /** Topic labels in first-seen order, without repeats. */
  keyTopics: string[];
}

export interface ChatSummary {
  oneSentenceSummary: string;
  chatOutline: ChatSection[];
}

/**
 * Topic labels and the keys that give them. Plain substring tests on the
 * lower-cased text, so "add" also matches "address": crude, but predictable.
 */
const TOPIC_KEYS: ReadonlyArray<readonly [label: string, keys: readonly string[]]> = [
  ['Code Implementation', ['code', 'function', 'class', 'script']],
  ['Problem Solving', ['error', 'bug', 'fix', 'issue']],
  ['Assistance Request', ['help', 'assist', 'guide']],
  ['Explanations', ['explain', 'what is', 'how to']],
  ['Feature Development', ['feature', 'implement', 'add']],
];

const STOP_WORDS = new Set([
  'what',
  'when',
  'where',
  'which',
  'that',
  'this',
  'with',
  'from',
  'have',
  'been',
  'were',
  'will',
  'would',
  'could',
  'should',
  'about',
  'there',
  'their',
  'they',
  'them',
  'does',
]);

const TOPIC_WORDS = 3;
const TITLE_WORDS = 4;

/**
 * The first three telling words of a text. Words are cut at single spaces
 * only, so punctuation and line breaks stay inside them ("code?").
 */
export function extractMainTopic(text: string): string {
  const words = text
    .toLowerCase()
    .split(' ')
    .filter((word) => word.length > 3 && !STOP_WORDS.has(word));
  return words.length > 0 ? words.slice(0, TOPIC_WORDS).join(' ') : 'general discussion';
}

/**
 * "A conversation about <topic>", and how it went judging by the last answer.
 * Those tests are case-sensitive: "Error" alone does not count as an error.
 */
export function generateOneSentenceSummary(
  userMessages: ChatMessage[],
  assistantMessages: ChatMessage[],
): string {
  if (userMessages.length === 0) return 'A conversation with no user input.';
  const summary = `A conversation about ${extractMainTopic(userMessages[0].content)}`;
  const lastAnswer = assistantMessages.at(-1)?.content;
  if (lastAnswer === undefined) return summary;
  if (lastAnswer.includes('error') || lastAnswer.includes('failed')) {
    return `${summary} that encountered some issues.`;
  }
  if (lastAnswer.includes('completed') || lastAnswer.includes('finished')) {
    return `${summary} that was successfully completed.`;
  }
  return `${summary} with detailed assistance provided.`;
}

function topicsOfLowerCase(text: string): string[] {
  const labels: string[] = [];
  for (const [label, keys] of TOPIC_KEYS) {
    if (keys.some((key) => text.includes(key))) labels.push(label);
  }
  return labels;
}

/** The topic labels of a message, in the order of the table above. */
export function extractTopicsFromMessage(message: ChatMessage): string[] {
  return topicsOfLowerCase(message.content.toLowerCase());
}

/**
 * True unless the two lists share a label. An empty list never continues a
 * section: a message without topics stands alone, and so does the next one.
 */
export function hasTopicChanged(previous: string[], next: string[]): boolean {
  if (previous.length === 0 || next.length === 0) return true;
  return !previous.some((label) => next.includes(label));
}

/** The first topic label, else the message's first four words. */
export function generateSectionTitle(message: ChatMessage, topics: string[]): string {
  if (topics.length > 0) return topics[0];
  const words = message.content.split(' ');
  const title = words.slice(0, TITLE_WORDS).join(' ');
  return words.length > TITLE_WORDS ? `${title}...` : title;
}

/**
 * Consecutive messages grouped into sections while they share a topic.
 * `lowerCase` may hold the messages' texts already lower-cased, so that a
 * caller that needs them too does the work once.
 */
export function generateChatOutline(
  messages: ChatMessage[],
  lowerCase: string[] = messages.map((message) => message.content.toLowerCase()),
): ChatSection[] {
  const outline: ChatSection[] = [];
  let current: ChatSection | null = null;
  for (const [index, message] of messages.entries()) {
    const topics = topicsOfLowerCase(lowerCase[index]);
    if (current === null || hasTopicChanged(current.keyTopics, topics)) {
      current = { title: generateSectionTitle(message, topics), keyTopics: topics };
      outline.push(current);
    } else {
      for (const topic of topics) {
        if (!current.keyTopics.includes(topic)) current.keyTopics.push(topic);
      }
    }
  }
  return outline;
}

export function summarizeChat(conversation: Conversation, lowerCase?: string[]): ChatSummary {
  const { messages } = conversation;
  if (messages.length === 0) {
    return { oneSentenceSummary: 'This conversation contains no messages.', chatOutline: [] };
  }
  const userMessages = messages.filter((message) => message.role === 'user');
  const assistantMessages = messages.filter((message) => message.role === 'assistant');
  return {
    oneSentenceSummary: generateOneSentenceSummary(userMessages, assistantMessages),
    chatOutline: generateChatOutline(messages, lowerCase),
  };
}
