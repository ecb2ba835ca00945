import type { ChatMessage, Conversation } from '../conversations/types';
import {
  extractMainTopic,
  extractTopicsFromMessage,
  generateChatOutline,
  generateOneSentenceSummary,
  summarizeChat,
} from './summary';

let clock = 0;
const user = (content: string): ChatMessage => ({
  id: `msg_${++clock}_user`,
  role: 'user',
  content,
  timestamp: clock,
});
const assistant = (content: string): ChatMessage => ({
  id: `msg_${++clock}_assistant`,
  role: 'assistant',
  content,
  timestamp: clock,
});
const conversation = (messages: ChatMessage[]): Conversation => ({
  id: 'conv_1',
  title: 'T',
  messages,
  createdAt: 1,
  updatedAt: 2,
});

describe('extractMainTopic', () => {
  it.each([
    // Short words and stop words drop out; punctuation stays inside a word.
    ['How do I fix this error in my code?', 'error code?'],
    ['Where were they when this happened', 'happened'],
    ['What Would THEY say', 'general discussion'],
    ['', 'general discussion'],
    // Only single spaces cut words: a line break keeps two words together.
    ['deploy\nnow  fast', 'deploy\nnow fast'],
  ])('%j gives %j', (text, topic) => {
    expect(extractMainTopic(text)).toBe(topic);
  });
});

describe('generateOneSentenceSummary', () => {
  const ask = [user('How do I fix this error in my code?')];
  it.each([
    ['Use a try block.', 'A conversation about error code? with detailed assistance provided.'],
    // The outcome tests are case-sensitive.
    ['Error: none found', 'A conversation about error code? with detailed assistance provided.'],
    ['It failed, then completed', 'A conversation about error code? that encountered some issues.'],
    ['An error remains', 'A conversation about error code? that encountered some issues.'],
    ['Migration finished', 'A conversation about error code? that was successfully completed.'],
  ])('a last answer %j gives %j', (answer, summary) => {
    expect(
      generateOneSentenceSummary(ask, [assistant('an error at first'), assistant(answer)]),
    ).toBe(summary);
  });

  it('ends without a full stop when nothing was answered, and names a missing question', () => {
    expect(generateOneSentenceSummary(ask, [])).toBe('A conversation about error code?');
    expect(generateOneSentenceSummary([], [assistant('hello')])).toBe(
      'A conversation with no user input.',
    );
  });
});

describe('extractTopicsFromMessage', () => {
  it('lists labels in table order by plain substring tests on the lower-cased text', () => {
    expect(extractTopicsFromMessage(user('Please ADD a Class; my ADDRESS has a bug'))).toEqual([
      'Code Implementation',
      'Problem Solving',
      'Feature Development',
    ]);
    expect(extractTopicsFromMessage(user('thanks'))).toEqual([]);
  });
});

describe('generateChatOutline', () => {
  const titles = (messages: ChatMessage[]) =>
    generateChatOutline(messages).map((section) => section.title);

  it('keeps a section while topics are shared; a message without topics stands alone', () => {
    const outline = generateChatOutline([
      user('help me fix a bug'),
      assistant('Sure, here is the fix'),
      user('thanks'),
      assistant('You are welcome'),
    ]);
    expect(outline).toEqual([
      { title: 'Problem Solving', keyTopics: ['Problem Solving', 'Assistance Request'] },
      { title: 'thanks', keyTopics: [] },
      { title: 'You are welcome', keyTopics: [] },
    ]);
  });

  it('adds new labels to the open section in first-seen order and starts one when none is shared', () => {
    const outline = generateChatOutline([
      user('a bug'),
      assistant('fix it with this function'),
      user('explain how to add a feature'),
    ]);
    expect(outline).toEqual([
      { title: 'Problem Solving', keyTopics: ['Problem Solving', 'Code Implementation'] },
      { title: 'Explanations', keyTopics: ['Explanations', 'Feature Development'] },
    ]);
  });

  it('titles a section without topics by its first four words', () => {
    expect(titles([user('one two three four'), user('one two three four five')])).toEqual([
      'one two three four',
      'one two three four...',
    ]);
  });
});

describe('summarizeChat', () => {
  it('says so for a conversation without messages', () => {
    expect(summarizeChat(conversation([]))).toEqual({
      oneSentenceSummary: 'This conversation contains no messages.',
      chatOutline: [],
    });
  });

  it('summarises from the first question and the last answer, outlining every message', () => {
    const summary = summarizeChat(
      conversation([
        user('How do I fix this error in my code?'),
        assistant('Which error?'),
        user('thanks'),
        assistant('Build completed'),
      ]),
    );
    expect(summary.oneSentenceSummary).toBe(
      'A conversation about error code? that was successfully completed.',
    );
    expect(summary.chatOutline.map((section) => section.title)).toEqual([
      'Code Implementation',
      'thanks',
      'Build completed',
    ]);
  });
});
