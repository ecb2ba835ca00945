import { installFakeHost, removeFakeHost } from '../hostTesting';
import {
  clearChatHistory,
  deleteConversation,
  getConversation,
  loadChatHistory,
  saveChatHistory,
  saveConversation,
} from './history';
import { sampleConversation } from './testing';
import type { ChatMessage } from './types';

const invoked: unknown[][] = [];

beforeEach(() => {
  localStorage.clear();
  invoked.length = 0;
  vi.spyOn(console, 'log').mockImplementation(() => {});
  installFakeHost(async (command, args) => void invoked.push([command, args]));
});
afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
});

const ids = () => loadChatHistory().map((c) => c.id);

describe('saveConversation', () => {
  it('puts new conversations in front, replaces known ones in place, and exports each', async () => {
    await saveConversation(sampleConversation('a'));
    await saveConversation(sampleConversation('b'));
    await saveConversation({ ...sampleConversation('a'), title: 'renamed' });
    expect(ids()).toEqual(['b', 'a']);
    expect(getConversation('a')?.title).toBe('renamed');
    expect(invoked.map((call) => call[0])).toEqual(Array(3).fill('write_conversation_to_file'));
  });

  it('drops the oldest created when the 51st conversation is stored', async () => {
    saveChatHistory(Array.from({ length: 50 }, (_, i) => sampleConversation(`c${49 - i}`)));
    await saveConversation(sampleConversation('c50'));
    expect(ids()).toHaveLength(50);
    expect(ids()[0]).toBe('c50');
    expect(ids()).not.toContain('c0');
  });

  it('still exports when storage is full', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    await saveConversation(sampleConversation('a'));
    expect(error.mock.calls[0][0]).toBe('Failed to save chat history to localStorage:');
    expect(invoked).toHaveLength(1);
  });
});

describe('the stored list', () => {
  it('reads an unreadable list as empty and keeps it under a backup key on the next save', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(Date, 'now').mockReturnValue(1741064767089);
    localStorage.setItem('chat_history', '[{"id":');
    expect(loadChatHistory()).toEqual([]);
    expect(error.mock.calls[0][0]).toBe('Failed to load chat history from localStorage:');

    await saveConversation(sampleConversation('a'));
    expect(localStorage.getItem('chat_history_backup_1741064767089')).toBe('[{"id":');
    expect(ids()).toEqual(['a']);
  });

  it('skips entries that are not conversations, repairs the rest, and keeps the original on the next save', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(Date, 'now').mockReturnValue(1741064767089);
    const good = sampleConversation('good');
    const tooLarge = { ...good.messages[1], timestamp: 'too large' };
    const raw = JSON.stringify([
      null,
      'text',
      { title: 'no id' },
      { id: 'bare', title: 7 },
      {
        ...sampleConversation('holes'),
        messages: [null, good.messages[0], { role: 'user' }, tooLarge],
      },
      good,
    ]).replace('"too large"', '1e400');
    localStorage.setItem('chat_history', raw);
    expect(loadChatHistory()).toEqual([
      { id: 'bare', title: '', messages: [], createdAt: 0, updatedAt: 0 },
      { ...sampleConversation('holes'), messages: [good.messages[0]] },
      good,
    ]);
    expect(getConversation('good')).toEqual(good);

    await saveConversation(sampleConversation('new'));
    expect(ids()).toEqual(['new', 'bare', 'holes', 'good']);
    expect(localStorage.getItem('chat_history_backup_1741064767089')).toBe(raw);
  });

  it('keeps the attachments of a question, drops unusable ones, and reads records without them', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const withImage = sampleConversation('img');
    const image = { name: 'cat.png', type: 'image/png', size: 2048 };
    withImage.messages[0] = { ...withImage.messages[0], attachments: [image] };
    saveChatHistory([withImage, sampleConversation('old')]);
    expect(loadChatHistory()).toEqual([withImage, sampleConversation('old')]);
    saveChatHistory(loadChatHistory());
    expect(Object.keys(localStorage).filter((key) => key.includes('backup'))).toEqual([]);

    const question = (attachments: unknown) => ({
      ...sampleConversation('bad'),
      messages: [{ ...sampleConversation('bad').messages[0], attachments }],
    });
    const read = (attachments: unknown) => {
      localStorage.setItem('chat_history', JSON.stringify([question(attachments)]));
      return loadChatHistory()[0].messages[0];
    };
    expect(read([image, { name: 'x.png', type: 'image/png', size: -1 }, 'y.png'])).toEqual({
      ...sampleConversation('bad').messages[0],
      attachments: [image],
    });
    expect(read('cat.png')).not.toHaveProperty('attachments');
    expect(read([{ name: 'cat.png' }])).not.toHaveProperty('attachments');
  });

  it('keeps the meeting lines of a question and drops those that do not fit', () => {
    const heard = { at: 1000, speaker: 'Them', text: 'What is the deadline?' };
    const read = (transcript: unknown) => {
      const stored = sampleConversation('meet');
      stored.messages[0] = { ...stored.messages[0], transcript } as ChatMessage;
      localStorage.setItem('chat_history', JSON.stringify([stored]));
      return loadChatHistory()[0].messages[0];
    };
    expect(read([heard])).toMatchObject({ transcript: [heard] });
    expect(
      read([heard, { ...heard, speaker: 'Bob' }, { at: 'x', speaker: 'Me', text: '' }]),
    ).toMatchObject({
      transcript: [heard],
    });
    expect(read('What is the deadline?')).not.toHaveProperty('transcript');
    expect(read([])).not.toHaveProperty('transcript');
  });

  it('treats a stored value that is not a list as unreadable', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem('chat_history', '{"id":"a"}');
    expect(loadChatHistory()).toEqual([]);
  });

  it('deletes by id, leaves the list as it is for an unknown id, and clears', () => {
    saveChatHistory([sampleConversation('a'), sampleConversation('b')]);
    deleteConversation('zzz');
    expect(ids()).toEqual(['a', 'b']);
    deleteConversation('a');
    expect(ids()).toEqual(['b']);
    expect(getConversation('a')).toBeNull();
    clearChatHistory();
    expect(localStorage.getItem('chat_history')).toBeNull();
  });
});
