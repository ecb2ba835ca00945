// @vitest-environment jsdom
import { installFakeHost, removeFakeHost } from '../hostTesting';
import {
  clearChatHistory,
  deleteConversation,
  getConversation,
  loadChatHistory,
  saveChatHistory,
  saveConversation,
} from './history';
import { loadMeeting, meetingKey, storeMeetingLines } from './meetingStore';
import { sampleConversation } from './testing';
import type { ChatMessage, Conversation } from './types';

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

  it('keeps the meeting reference of a question and drops one that names no line', () => {
    const reference = {
      id: 'meet_1',
      lines: [
        [1, 4],
        [7, 7],
      ],
      clip: 40,
    };
    const read = (meeting: unknown) => {
      const stored = sampleConversation('meet');
      stored.messages[0] = { ...stored.messages[0], meeting } as ChatMessage;
      localStorage.setItem('chat_history', JSON.stringify([stored]));
      return loadChatHistory()[0].messages[0];
    };
    expect(read(reference)).toMatchObject({ meeting: reference });
    expect(read({ ...reference, lines: [[1, 4], [5, 2], [0, 1], 'x'], clip: -1 })).toMatchObject({
      meeting: { id: 'meet_1', lines: [[1, 4]] },
    });
    expect(read({ ...reference, clip: 'all' }).meeting).not.toHaveProperty('clip');
    expect(read({ ...reference, lines: [] })).not.toHaveProperty('meeting');
    expect(read({ lines: [[1, 1]] })).not.toHaveProperty('meeting');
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

describe('stored meetings', () => {
  const line = (id: number, text: string) => ({
    id,
    at: 1000 + id,
    speaker: 'Them' as const,
    text,
  });
  /** A conversation whose one question used the first line of each meeting. */
  function askedIn(id: string, ...meetings: string[]): Conversation {
    const conversation = sampleConversation(id);
    conversation.messages = meetings.flatMap((meeting, i) => {
      const [question, answer] = sampleConversation(id, 1000 + i * 10).messages;
      return [{ ...question, meeting: { id: meeting, lines: [[1, 1]] } }, answer];
    });
    return conversation as Conversation;
  }
  const meetings = () =>
    Object.keys(localStorage)
      .filter((key) => key.startsWith('meeting_transcript_'))
      .sort();

  it('hold each line once, in the order spoken, however many questions add them', () => {
    storeMeetingLines('m', [line(2, 'two'), line(1, 'one')]);
    storeMeetingLines('m', [line(2, 'two'), line(3, 'three')]);
    expect(loadMeeting('m')?.lines.map((l) => l.text)).toEqual(['one', 'two', 'three']);
    expect(loadMeeting('none')).toBeNull();
  });

  it('go with the last conversation that refers to them, and all go when the history is cleared', () => {
    for (const id of ['m1', 'm2', 'm3']) storeMeetingLines(id, [line(1, id)]);
    saveChatHistory([askedIn('a', 'm1', 'm2'), askedIn('b', 'm2'), askedIn('c', 'm3')]);
    expect(meetings()).toEqual(['m1', 'm2', 'm3'].map(meetingKey));

    deleteConversation('a');
    expect(meetings()).toEqual([meetingKey('m2'), meetingKey('m3')]);
    deleteConversation('b');
    expect(meetings()).toEqual([meetingKey('m3')]);

    storeMeetingLines('m4', [line(1, 'm4')]);
    clearChatHistory();
    expect(meetings()).toEqual([]);
  });

  it('stay while a kept copy of an unreadable history names them', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    storeMeetingLines('m_kept', [line(1, 'kept')]);
    localStorage.setItem('chat_history', JSON.stringify(askedIn('a', 'm_kept')).slice(0, -1));
    await saveConversation(sampleConversation('new'));
    expect(ids()).toEqual(['new']);
    expect(loadMeeting('m_kept')?.lines).toHaveLength(1);
  });
});
