import type { Mock } from 'vitest';

import { installFakeHost, removeFakeHost, type InvokeFn } from '../hostTesting';
import { saveChatHistory } from './history';
import { conversationToJson, exportConversationToFile, exportFileName } from './export';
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
