import { saveChatHistory } from '../conversations';
import { sampleConversation } from '../conversations/testing';
import { loadHistory } from './load';

describe('loadHistory', () => {
  beforeEach(() => localStorage.clear());

  it('summarises again only when the stored text changed since the last reading', () => {
    saveChatHistory([sampleConversation('a', 1000), sampleConversation('b', 2000)]);
    const first = loadHistory();
    expect(first.map((entry) => entry.conversation.id)).toEqual(['b', 'a']);
    expect(loadHistory()).toBe(first);

    saveChatHistory([sampleConversation('a', 1000)]);
    expect(loadHistory().map((entry) => entry.conversation.id)).toEqual(['a']);
    localStorage.clear();
    expect(loadHistory()).toEqual([]);
  });
});
