// @vitest-environment jsdom
import type { Mock } from 'vitest';

import { conversationToJson } from '../conversations/export';
import { getConversation, loadChatHistory } from '../conversations/history';
import { loadMeeting, meetingKey } from '../conversations/meetingStore';
import { installFakeHost, removeFakeHost, type InvokeFn } from '../hostTesting';
import type { AttachedTranscript } from '../meeting/question';
import { createMeetingTranscript, type TranscriptLine } from '../meeting/transcript';
import { forgetSidecarToken } from '../sidecar';
import { createCompletionEngine, type CompletionEngine } from './engine';
import { fakeAgentServer, type FakeAgentServer } from './testing';

// Questions asked during a meeting: what goes to the agent, what is stored,
// and what the user is told when it cannot be stored.

let sidecar: FakeAgentServer;
let invoke: Mock<InvokeFn>;
let clock: number;
let attached: AttachedTranscript | null;
let engine: CompletionEngine;

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
const MINUTE = 60_000;

beforeEach(() => {
  localStorage.clear();
  forgetSidecarToken();
  sidecar = fakeAgentServer();
  invoke = vi.fn<InvokeFn>(async (command) =>
    command === 'get_optimized_file_context' ? [] : undefined,
  );
  installFakeHost(invoke);
  clock = 1741064767089;
  attached = null;
  engine = createCompletionEngine({
    serverUrl: 'http://127.0.0.1:9999',
    fetch: sidecar.fetch as typeof fetch,
    now: () => clock++,
    meetingTranscript: () => attached,
  });
  for (const level of ['log', 'warn', 'error'] as const) {
    vi.spyOn(console, level).mockImplementation(() => {});
  }
});
afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
});

/** Asks and answers one question; resolves with the request's transcript. */
async function askAndAnswer(question: string) {
  const done = engine.submit(question);
  await tick();
  const request = sidecar.requests.at(-1)!;
  sidecar.send([{ type: 'token', content: `Answer to ${question}` }]);
  sidecar.end();
  await done;
  return request.body.transcript as { speaker: string; text: string }[] | undefined;
}

const heard = (at: number, text: string, speaker: TranscriptLine['speaker'] = 'Them') => ({
  at,
  speaker,
  text,
});

/** The exported lines of each question of the stored conversation. */
function exportedTranscripts(id: string) {
  const exported = JSON.parse(conversationToJson(getConversation(id)!));
  return exported.messages
    .filter((message: { role: string }) => message.role === 'user')
    .map((message: { transcript?: { speaker: string; text: string }[] }) =>
      message.transcript?.map(({ speaker, text }) => ({ speaker, text })),
    );
}

describe('questions asked during a meeting', () => {
  it("store the meeting's lines once, and each question refers to the lines it was sent with", async () => {
    const transcript = createMeetingTranscript({ now: () => clock });
    const follow = () => (attached = transcript.snapshot());
    transcript.add(heard(clock - 20 * MINUTE, 'Too long ago.'));
    transcript.add(heard(clock - 2 * MINUTE, 'What is the deadline?'));
    follow();
    const first = await askAndAnswer('What did they ask?');

    // The reply to it comes back after a line spoken later.
    transcript.add(heard(clock - 1000, 'Anything else?'));
    transcript.add(heard(clock - 90_000, 'Friday.', 'Me'));
    follow();
    const second = await askAndAnswer('And now?');
    localStorage.setItem('settings', JSON.stringify({ meetingTranscriptChars: 20 }));
    const third = await askAndAnswer('Only the last?');

    expect(first?.map((l) => l.text)).toEqual(['What is the deadline?']);
    expect(second?.map((l) => l.text)).toEqual([
      'What is the deadline?',
      'Friday.',
      'Anything else?',
    ]);
    expect(third?.map((l) => l.text)).toEqual(['Anything else?']);

    const [conversation] = loadChatHistory();
    const meetingId = transcript.snapshot()!.meetingId;
    expect(conversation.messages.filter((m) => m.role === 'user').map((m) => m.meeting)).toEqual([
      { id: meetingId, lines: [[2, 2]] },
      { id: meetingId, lines: [[2, 4]] },
      { id: meetingId, lines: [[3, 3]] },
    ]);
    // The words are in the meeting's record, once each, not in the history.
    expect(localStorage.getItem('chat_history')).not.toContain('deadline');
    expect(loadMeeting(meetingId)?.lines.map((l) => [l.id, l.text])).toEqual([
      [2, 'What is the deadline?'],
      [4, 'Friday.'],
      [3, 'Anything else?'],
    ]);
    // A file still holds, with each question, the lines that went with it.
    const sent = [first, second, third].map((lines) =>
      lines?.map(({ speaker, text }) => ({ speaker, text })),
    );
    expect(exportedTranscripts(conversation.id)).toEqual(sent);
  });

  it('store the cut line whole and export it cut as it was sent', async () => {
    localStorage.setItem('settings', JSON.stringify({ meetingTranscriptChars: 13 }));
    attached = {
      meetingId: 'meet_1',
      lines: [{ id: 1, ...heard(clock, 'older words, latest words') }],
    };
    const sent = await askAndAnswer('q');
    expect(sent).toMatchObject([{ text: '…latest words' }]);
    expect(loadMeeting('meet_1')?.lines[0]?.text).toBe('older words, latest words');
    const [conversation] = loadChatHistory();
    expect(exportedTranscripts(conversation.id)).toEqual([
      [{ speaker: 'Them', text: '…latest words' }],
    ]);
  });

  it('leave the field out, and store no meeting, when nothing is attached or heard lately', async () => {
    await askAndAnswer('q');
    attached = { meetingId: 'meet_old', lines: [{ id: 1, ...heard(clock - 30 * MINUTE, 'x') }] };
    await askAndAnswer('q2');
    expect(sidecar.requests.map((r) => r.body)).not.toContainEqual(
      expect.objectContaining({ transcript: expect.anything() }),
    );
    expect(engine.getState().conversationHistory[2]).not.toHaveProperty('meeting');
    expect(localStorage.getItem(meetingKey('meet_old'))).toBeNull();
  });
});

describe('a save that fails', () => {
  const full = () => new DOMException('The quota has been exceeded.', 'QuotaExceededError');
  const ROOM = "Quenvar's storage is full. Delete conversations you no longer need to make room.";

  it.each([
    ['the history', 'chat_history', `This answer was not saved to your history: ${ROOM}`],
    [
      "the meeting's lines",
      meetingKey('meet_1'),
      `This answer was saved without the meeting transcript it used: ${ROOM}`,
    ],
  ])('of %s is shown with the answer', async (_, key, message) => {
    const setItem = Storage.prototype.setItem;
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (
      this: Storage,
      name: string,
      value: string,
    ) {
      if (name === key) throw full();
      setItem.call(this, name, value);
    });
    attached = { meetingId: 'meet_1', lines: [{ id: 1, ...heard(clock, 'Budget?') }] };
    await askAndAnswer('What was asked?');

    const state = engine.getState();
    expect(state).toMatchObject({ error: message, response: 'Answer to What was asked?' });
    // The answer stays in the panel's conversation and goes to a file.
    expect(state.conversationHistory).toHaveLength(2);
    expect(invoke).toHaveBeenCalledWith('write_conversation_to_file', expect.anything());
    const stored = loadChatHistory();
    if (key === 'chat_history') expect(stored).toEqual([]);
    // Stored without a reference to lines that are not there.
    else expect(stored[0].messages[0]).not.toHaveProperty('meeting');
  });

  it('is not left over for the next answer that is saved', async () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementationOnce(() => {
      throw new Error('disk on fire');
    });
    await askAndAnswer('one');
    expect(engine.getState().error).toBe(
      'This answer was not saved to your history: it could not be written (disk on fire).',
    );
    await askAndAnswer('two');
    expect(engine.getState().error).toBeNull();
    expect(loadChatHistory()[0].messages.map((m) => m.content)).toEqual([
      'one',
      'Answer to one',
      'two',
      'Answer to two',
    ]);
  });
});

describe('a change of conversation', () => {
  it('is told to the meeting, whether new or reopened', () => {
    const changed = vi.fn();
    engine = createCompletionEngine({ onConversationChange: changed });
    engine.startNewConversation();
    engine.loadConversation({ id: 'c', title: '', messages: [], createdAt: 0, updatedAt: 0 });
    engine.forgetConversation('other');
    expect(changed).toHaveBeenCalledTimes(2);
  });
});
