import { saveChatHistory } from '../conversations';
import { sampleConversation } from '../conversations/testing';
import { loadConversationsNewestFirst, loadHistory, warmHistory } from './load';

/** Runs idle work at once, one item per slice, and counts the slices. */
function eagerIdle() {
  const idle = (work: (deadline: { timeRemaining(): number }) => void) => {
    idle.slices++;
    work({ timeRemaining: () => 0 });
  };
  idle.slices = 0;
  return idle;
}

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

  it('keeps the summary of every conversation that did not change', () => {
    const a = sampleConversation('a', 1000);
    const b = sampleConversation('b', 2000);
    saveChatHistory([a, b]);
    const before = new Map(loadHistory().map((entry) => [entry.conversation.id, entry.summary]));

    const longer = { ...b, messages: [...b.messages] };
    longer.messages[1] = { ...longer.messages[1]!, content: 'A longer answer about the budget' };
    saveChatHistory([a, longer]);
    const after = new Map(loadHistory().map((entry) => [entry.conversation.id, entry.summary]));
    expect(after.get('a')).toBe(before.get('a'));
    expect(after.get('b')).not.toBe(before.get('b'));
    expect(after.get('b')!.chatOutline).not.toEqual(before.get('b')!.chatOutline);
  });
});

describe('loadConversationsNewestFirst', () => {
  beforeEach(() => localStorage.clear());

  it('parses the store again only when its text changed, and the browser reads that parse', () => {
    saveChatHistory([sampleConversation('a', 1000), sampleConversation('b', 2000)]);
    const recent = loadConversationsNewestFirst();
    expect(recent.map((conversation) => conversation.id)).toEqual(['b', 'a']);
    expect(loadConversationsNewestFirst()).toBe(recent);
    expect(loadHistory().map((entry) => entry.conversation)).toEqual([...recent]);
    expect(loadHistory()[0]!.conversation).toBe(recent[0]);

    saveChatHistory([sampleConversation('c', 3000)]);
    expect(loadConversationsNewestFirst().map((conversation) => conversation.id)).toEqual(['c']);
    localStorage.setItem('chat_history', '{');
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(loadConversationsNewestFirst()).toEqual([]);
    localStorage.clear();
    expect(loadConversationsNewestFirst()).toEqual([]);
  });
});

describe('warmHistory', () => {
  beforeEach(() => localStorage.clear());

  it('summarises the store in idle slices so the next opening reads it ready', () => {
    saveChatHistory(['a', 'b', 'c'].map((id, i) => sampleConversation(`warm-${id}`, 5000 + i)));
    const idle = eagerIdle();
    warmHistory(idle);
    expect(idle.slices).toBe(4); // the reading, then one conversation a slice
    const warmed = loadHistory();
    expect(warmed.map((entry) => entry.conversation.id)).toEqual(['warm-c', 'warm-b', 'warm-a']);
    expect(loadHistory()).toBe(warmed);

    const again = eagerIdle();
    warmHistory(again);
    expect(again.slices).toBe(1); // nothing changed: nothing to do
  });

  it('without requestIdleCallback works in tasks that each stop after a few milliseconds', () => {
    vi.stubGlobal('requestIdleCallback', undefined);
    vi.useFakeTimers();
    // Each look at the clock finds 3 ms gone: a slice has time for two.
    let clock = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => (clock += 3));
    try {
      saveChatHistory(['a', 'b', 'c', 'd'].map((id, i) => sampleConversation(`task-${id}`, i)));
      warmHistory();
      let tasks = 0;
      for (; vi.getTimerCount() > 0; tasks++) vi.runOnlyPendingTimers();
      expect(tasks).toBe(3); // the reading, then two conversations a task
      expect(loadHistory().map((entry) => entry.conversation.id)).toEqual([
        'task-d',
        'task-c',
        'task-b',
        'task-a',
      ]);
    } finally {
      vi.useRealTimers();
      vi.restoreAllMocks();
      vi.unstubAllGlobals();
    }
  });

  it('leaves a store that changed while it worked to be read afresh', () => {
    saveChatHistory([sampleConversation('x', 1), sampleConversation('y', 2)]);
    let slices = 0;
    warmHistory((work) => {
      if (++slices === 2) saveChatHistory([sampleConversation('z', 3)]);
      work({ timeRemaining: () => 0 });
    });
    expect(loadHistory().map((entry) => entry.conversation.id)).toEqual(['z']);
  });
});
