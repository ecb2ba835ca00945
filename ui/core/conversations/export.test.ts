// @vitest-environment jsdom
import type { Mock } from 'vitest';

import { installFakeHost, removeFakeHost, type InvokeFn } from '../hostTesting';
import { saveChatHistory } from './history';
import { conversationToJson, exportConversationToFile, exportFileName } from './export';
import { storeMeetingLines } from './meetingStore';
import { startRealTimeExport } from './realTimeExport';
import { sampleConversation } from './testing';

let invoke: Mock<InvokeFn>;

beforeEach(() => {
  localStorage.clear();
  invoke = vi.fn<InvokeFn>(async () => undefined);
  installFakeHost(invoke);
});
afterEach(() => {
  removeFakeHost();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('exportConversationToFile', () => {
  it('names the file after the export time', () => {
    expect(exportFileName(new Date('2025-03-04T05:06:07.089Z'))).toBe(
      'conversation_2025-03-04T05-06-07-089Z.json',
    );
  });

  it('sends the conversation as two-space JSON in field order, with the file name', async () => {
    vi.useFakeTimers({ now: new Date('2025-03-04T05:06:07.089Z') });
    const log = vi.spyOn(console, 'log').mockImplementation(() => {});
    // Stored records may hold their fields in another order.
    const { updatedAt, ...rest } = sampleConversation('conv_1');
    const conversation = { updatedAt, ...rest };
    await exportConversationToFile(conversation);

    const [command, args] = invoke.mock.calls[0] as [string, Record<string, string>];
    expect(command).toBe('write_conversation_to_file');
    expect(args.filename).toBe('conversation_2025-03-04T05-06-07-089Z.json');
    expect(args.conversationData).toBe(conversationToJson(conversation));
    expect(Object.keys(JSON.parse(args.conversationData))).toEqual([
      'id',
      'title',
      'messages',
      'createdAt',
      'updatedAt',
    ]);
    expect(args.conversationData).toMatch(/^{\n {2}"id": "conv_1",\n/);
    expect(args.conversationData.endsWith('}')).toBe(true);
    expect(log).toHaveBeenCalledWith(
      'Conversation exported to memory folder: conversation_2025-03-04T05-06-07-089Z.json',
    );
  });

  it("keeps a question's attachments after its other fields", () => {
    const conversation = sampleConversation('conv_1');
    const image = { name: 'cat.png', type: 'image/png', size: 3 };
    conversation.messages[0] = { attachments: [image], ...conversation.messages[0] };
    const [question, answer] = JSON.parse(conversationToJson(conversation)).messages;
    expect(Object.keys(question)).toEqual(['id', 'role', 'content', 'timestamp', 'attachments']);
    expect(question.attachments).toEqual([image]);
    expect(answer).not.toHaveProperty('attachments');
  });

  it("writes an older question's own meeting lines as they are stored", () => {
    const conversation = sampleConversation('conv_1');
    const image = { name: 'cat.png', type: 'image/png', size: 3 };
    const transcript = [{ at: 900, speaker: 'Them' as const, text: 'What is the deadline?' }];
    conversation.messages[0] = { ...conversation.messages[0], transcript, attachments: [image] };
    expect(conversationToJson(conversation)).toBe(
      JSON.stringify(
        {
          id: 'conv_1',
          title: 'Title conv_1',
          messages: [
            { ...sampleConversation('conv_1').messages[0], attachments: [image], transcript },
            sampleConversation('conv_1').messages[1],
          ],
          createdAt: 1000,
          updatedAt: 1000,
        },
        null,
        2,
      ),
    );
  });

  it('writes with each question the meeting lines it refers to, or none when they are gone', () => {
    const said = (id: number, text: string) => ({
      id,
      at: 900 + id,
      speaker: 'Them' as const,
      text,
    });
    storeMeetingLines('meet_1', [
      said(1, 'one'),
      said(2, 'two'),
      said(3, 'three'),
      said(5, 'five'),
    ]);
    const conversation = sampleConversation('conv_1');
    const [question, answer] = conversation.messages;
    conversation.messages = [
      {
        ...question,
        meeting: {
          id: 'meet_1',
          lines: [
            [2, 3],
            [5, 5],
          ],
        },
      },
      answer,
      { ...question, meeting: { id: 'meet_gone', lines: [[1, 1]] } },
      answer,
    ];
    const [first, , second] = JSON.parse(conversationToJson(conversation)).messages;
    expect(first).toEqual({
      ...question,
      transcript: [
        { at: 902, speaker: 'Them', text: 'two' },
        { at: 903, speaker: 'Them', text: 'three' },
        { at: 905, speaker: 'Them', text: 'five' },
      ],
    });
    expect(second).toEqual(question);
  });

  it('logs a host failure and does not pass it on', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    invoke.mockRejectedValueOnce('Failed to write file: Not a directory (os error 20)');
    await expect(exportConversationToFile(sampleConversation('a'))).resolves.toBeUndefined();
    expect(error).toHaveBeenCalledWith(
      'Failed to export conversation to file:',
      'Failed to write file: Not a directory (os error 20)',
    );
  });
});

describe('startRealTimeExport', () => {
  it('exports the first conversation every 60 seconds, with one timer at a time', async () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'log').mockImplementation(() => {});
    startRealTimeExport();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(invoke).not.toHaveBeenCalled();

    saveChatHistory([sampleConversation('newest'), sampleConversation('older')]);
    const stop = startRealTimeExport();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(invoke).toHaveBeenCalledTimes(2);
    const args = invoke.mock.calls[1][1] as Record<string, string>;
    expect(JSON.parse(args.conversationData).id).toBe('newest');

    stop();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(invoke).toHaveBeenCalledTimes(2);
  });
});
