import { act, fireEvent, render, screen, within } from '@testing-library/react';
import type { ComponentProps } from 'react';

import { saveChatHistory, type ChatMessage, type Conversation } from '../../core/conversations';
import { FullChatHistory } from './FullChatHistory';

// The browser on its own, over a store written by the test, at a fixed clock:
// Tuesday 4 March 2025, 09:00 local time.
const NOW = new Date(2025, 2, 4, 9, 0).getTime();
const FIRST_OF_MARCH = new Date(2025, 2, 1).toLocaleDateString(undefined, {
  year: 'numeric',
  month: 'long',
  day: 'numeric',
});
const at = (day: number, hour: number, minute = 0) =>
  new Date(2025, 2, day, hour, minute).getTime();

function message(role: ChatMessage['role'], content: string, timestamp = 0): ChatMessage {
  return { id: `msg_${timestamp}_${role}`, role, content, timestamp };
}

function conversation(id: string, updatedAt: number, contents: string[]): Conversation {
  return {
    id,
    title: `Title ${id}`,
    messages: contents.map((content, i) => message(i % 2 ? 'assistant' : 'user', content, i)),
    createdAt: updatedAt,
    updatedAt,
  };
}

const STORE = [
  conversation('today', at(4, 8, 30), ['How do I fix this error in my code?', 'Build completed']),
  conversation('yesterday', at(3, 23, 59), [
    'help me fix a bug',
    'Sure, here is the fix',
    'thanks',
    'You are welcome',
    'one more thing',
    'Another answer here',
  ]),
  conversation('empty', at(1, 12), []),
];

type Props = ComponentProps<typeof FullChatHistory>;

function setup(overrides: Partial<Props> = {}) {
  const props: Props = {
    isOpen: true,
    onClose: vi.fn(),
    onSelectConversation: vi.fn(),
    onNewConversation: vi.fn(),
    currentConversationId: null,
    ...overrides,
  };
  const view = render(<FullChatHistory {...props} />);
  const reopen = (changes: Partial<Props> = {}) => {
    view.rerender(<FullChatHistory {...props} isOpen={false} />);
    view.rerender(<FullChatHistory {...props} {...changes} isOpen />);
  };
  return { props, reopen };
}

const panel = () => screen.getByRole('dialog', { name: 'Conversation History' });
const headings = () =>
  within(panel())
    .queryAllByRole('heading', { level: 3 })
    .map((heading) => heading.textContent);
const rowTitles = () =>
  [...panel().querySelectorAll('.history-row__title')].map((title) => title.textContent);
const row = (title: string) => screen.getByText(title).closest('li')!;
const search = (text: string) =>
  fireEvent.change(screen.getByPlaceholderText('Search conversations...'), {
    target: { value: text },
  });

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  localStorage.clear();
  saveChatHistory(STORE);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('FullChatHistory', () => {
  it('lists every conversation by day with its summary, outline and counts', () => {
    setup();
    expect(within(panel()).getByText('All Conversations')).toBeInTheDocument();
    expect(
      within(panel()).getByText('Browse and search through all your conversations'),
    ).toBeInTheDocument();
    expect(headings()).toEqual(['Yesterday', FIRST_OF_MARCH]);
    expect(rowTitles()).toEqual(['Title today', 'Title yesterday', 'Title empty']);

    const today = row('Title today');
    expect(
      within(today).getByText('A conversation about error code? that was successfully completed.'),
    ).toBeInTheDocument();
    expect(within(today).getByText('2 messages')).toBeInTheDocument();

    // Five sections: three tags and the rest counted.
    const yesterday = row('Title yesterday');
    expect([...yesterday.querySelectorAll('.history-tag')].map((tag) => tag.textContent)).toEqual([
      'Problem Solving',
      'thanks',
      'You are welcome',
    ]);
    expect(within(yesterday).getByText('+2 more sections')).toBeInTheDocument();
    expect(within(yesterday).getByText('5 sections')).toBeInTheDocument();
    // Nine hours ago, so a time of day, though under "Yesterday".
    expect(within(yesterday).getByRole('time')).toHaveTextContent(/^\d{2}:59/);

    const empty = row('Title empty');
    expect(within(empty).getByText('This conversation contains no messages.')).toBeInTheDocument();
    expect(empty.querySelector('.history-tag')).toBeNull();
    expect(within(empty).getByText('0 sections')).toBeInTheDocument();
  });

  it('searches in any letter case, says when nothing matches, and keeps the text when reopened', () => {
    const { reopen } = setup();
    search('ERROR');
    expect(rowTitles()).toEqual(['Title today']);
    expect(headings()).toEqual([]);

    search('no such words');
    expect(screen.getByText('No conversations match your search')).toBeInTheDocument();
    expect(screen.getByText('Try a different search term')).toBeInTheDocument();

    search('welcome');
    reopen();
    expect(screen.getByPlaceholderText('Search conversations...')).toHaveValue('welcome');
    expect(rowTitles()).toEqual(['Title yesterday']);
  });

  it('keeps the rows unseen while nothing matches, and shows the same rows when the text is erased', () => {
    setup();
    const shown = row('Title today');
    search('error x');
    expect(screen.getByText('No conversations match your search')).toBeInTheDocument();
    // Out of the accessibility tree and out of the tab order while nothing
    // matches.
    expect(within(panel()).queryByRole('button', { name: /Title today/ })).toBeNull();
    const buttons = within(shown).getAllByRole('button', { hidden: true });
    expect(buttons.map((button) => button.tabIndex)).toEqual([-1, -1]);

    search('error');
    expect(screen.queryByText('No conversations match your search')).toBeNull();
    expect(row('Title today')).toBe(shown);
    expect(buttons.map((button) => button.tabIndex)).toEqual([0, 0]);
  });

  it('shows the empty store plainly, and reads the store afresh on each opening', () => {
    localStorage.clear();
    const { reopen } = setup();
    expect(screen.getByText('No conversations yet')).toBeInTheDocument();
    expect(screen.getByText('Start chatting to see your history here')).toBeInTheDocument();

    saveChatHistory([conversation('later', at(4, 8), ['hello', 'hi'])]);
    reopen();
    expect(rowTitles()).toEqual(['Title later']);
  });

  it('picks a row: hands the conversation over, closes, and marks it loading for 2 s', () => {
    const { props, reopen } = setup();
    fireEvent.click(screen.getByText('Title yesterday'));
    expect(props.onSelectConversation).toHaveBeenCalledWith(
      expect.objectContaining({ id: 'yesterday' }),
    );
    expect(props.onClose).toHaveBeenCalledTimes(1);

    reopen({ currentConversationId: 'today' });
    expect(within(row('Title yesterday')).getByText('Loading...')).toBeInTheDocument();
    expect(row('Title today')).toHaveClass('history-row--current');
    act(() => vi.advanceTimersByTime(2000));
    expect(screen.queryByText('Loading...')).not.toBeInTheDocument();
  });

  it('deletes a row without picking it, announces it, and drops a heading left empty', () => {
    const { props } = setup();
    const deleted = vi.fn();
    window.addEventListener('conversationDeleted', deleted);
    fireEvent.click(within(row('Title yesterday')).getByTitle('Delete conversation'));
    window.removeEventListener('conversationDeleted', deleted);

    expect(props.onSelectConversation).not.toHaveBeenCalled();
    expect((deleted.mock.calls[0][0] as CustomEvent).detail).toBe('yesterday');
    expect(headings()).toEqual([FIRST_OF_MARCH]);
    expect(rowTitles()).toEqual(['Title today', 'Title empty']);
    const stored = JSON.parse(localStorage.getItem('chat_history')!) as Conversation[];
    expect(stored.map((entry) => entry.id)).toEqual(['today', 'empty']);
  });

  it('"New Chat" starts a new conversation and closes', () => {
    const { props } = setup();
    fireEvent.click(within(panel()).getByRole('button', { name: 'New Chat' }));
    expect(props.onNewConversation).toHaveBeenCalledTimes(1);
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('renders a long list a page at a time as it is scrolled, from the first page again after a search', () => {
    const observers: { report: IntersectionObserverCallback; stopped: boolean }[] = [];
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        entry: { report: IntersectionObserverCallback; stopped: boolean };
        constructor(report: IntersectionObserverCallback) {
          this.entry = { report, stopped: false };
          observers.push(this.entry);
        }
        observe() {}
        disconnect() {
          this.entry.stopped = true;
        }
      },
    );
    const scrollNearEnd = () =>
      act(() => {
        const live = observers.filter((observer) => !observer.stopped);
        expect(live).toHaveLength(1);
        live[0].report(
          [{ isIntersecting: true } as IntersectionObserverEntry],
          {} as IntersectionObserver,
        );
      });
    saveChatHistory(
      Array.from({ length: 30 }, (_, i) => conversation(`c${i}`, at(4, 8, 59 - i), ['hi', 'ok'])),
    );
    setup();
    expect(rowTitles()).toHaveLength(6);
    expect(rowTitles()[0]).toBe('Title c0');
    scrollNearEnd();
    expect(rowTitles()).toHaveLength(18);
    scrollNearEnd();
    expect(rowTitles()).toHaveLength(30);
    expect(observers.every((observer) => observer.stopped)).toBe(true);

    search('title c');
    expect(rowTitles()).toHaveLength(6);
    search('title c2');
    expect(rowTitles()).toEqual([
      'Title c2',
      ...Array.from({ length: 5 }, (_, i) => `Title c2${i}`),
    ]);
    scrollNearEnd();
    expect(rowTitles()).toHaveLength(11);
  });

  it('shows what can be read of a damaged store', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem(
      'chat_history',
      JSON.stringify([
        null,
        'text',
        { title: 'no id' },
        { id: 'bare' },
        {
          id: 'odd',
          title: 7,
          updatedAt: at(4, 7),
          messages: [{ role: 'user', content: 42 }, message('user', 'a working question')],
        },
      ]),
    );
    setup();
    expect(rowTitles()).toEqual(['', '']);
    expect(screen.getByText('A conversation about working question')).toBeInTheDocument();
    expect(screen.getByText('This conversation contains no messages.')).toBeInTheDocument();
  });
});
