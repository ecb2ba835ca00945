import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { Mock } from 'vitest';

import { fakeAgentServer, type FakeAgentServer } from '../../core/chat/testing';
import { saveChatHistory, type Conversation } from '../../core/conversations';
import { sampleConversation } from '../../core/conversations/testing';
import {
  installFakeHost,
  removeFakeHost,
  type FakeHost,
  type InvokeFn,
} from '../../core/hostTesting';
import { OverlayScreen } from './OverlayScreen';

// The overlay against a fake host bridge and a fake agent server whose
// replies the tests feed by hand.

// Feeds the fake agent server inside act(), as the screen re-renders.
const send = (...events: unknown[]) => act(async () => sidecar.send(events));
const endAnswer = () => act(async () => sidecar.end());

let sidecar: FakeAgentServer;
let invoke: Mock<InvokeFn>;
let host: FakeHost;

const heights = () =>
  invoke.mock.calls
    .filter(([command]) => command === 'set_window_height')
    .map(([, args]) => (args as { height: number }).height);
const settledHeight = async (height: number) =>
  waitFor(() => expect(heights().at(-1)).toBe(height));

beforeEach(() => {
  localStorage.clear();
  sidecar = fakeAgentServer();
  vi.stubGlobal('fetch', sidecar.fetch);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  const answers: Record<string, unknown> = {
    get_optimized_file_context: [],
    get_app_version: '0.1.1',
  };
  invoke = vi.fn<InvokeFn>(async (command) => answers[command] ?? null);
  host = installFakeHost(invoke);
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeHost();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function setup() {
  const user = userEvent.setup();
  const view = render(<OverlayScreen />);
  const box = screen.getByPlaceholderText('Ask me anything...');
  return { user, view, box };
}

async function ask(user: ReturnType<typeof userEvent.setup>, box: HTMLElement, text: string) {
  await user.click(box);
  await user.keyboard(`${text}{Enter}`);
  await waitFor(() => expect(sidecar.fetch).toHaveBeenCalled());
}

function storedConversation(id: string, updatedAt: number, questions = 1): Conversation {
  const conversation = sampleConversation(id, updatedAt - 1000);
  const messages = Array.from(
    { length: questions },
    (_, i) => sampleConversation(id, updatedAt - 1000 + i * 10).messages,
  ).flat();
  return { ...conversation, title: `Chat ${id}`, messages, updatedAt };
}

describe('OverlayScreen', () => {
  it('starts collapsed, asks for an update check and starts the periodic export', async () => {
    setup();
    await settledHeight(54);
    expect(heights()).toEqual([54]);
    expect(invoke).toHaveBeenCalledWith('updater.check', undefined);
    expect(console.log).toHaveBeenCalledWith(
      'Real-time export started - exporting every 60 seconds',
    );
  });

  it('asks on Enter, not on Shift+Enter, and never for a blank question', async () => {
    const { user, box } = setup();
    await user.click(box);
    await user.keyboard('   {Enter}');
    await user.keyboard('{Shift>}{Enter}{/Shift}');
    expect(sidecar.fetch).not.toHaveBeenCalled();

    await user.clear(box);
    await user.keyboard('two{Shift>}{Enter}{/Shift}lines{Enter}');
    await waitFor(() => expect(sidecar.requests).toHaveLength(1));
    expect(sidecar.requests[0].body.message).toBe('two\nlines');
    expect(box).toBeDisabled();
  });

  it('streams the answer as Markdown with its tool activity, and Escape collapses it', async () => {
    const { user, box } = setup();
    await ask(user, box, 'What time is it?');
    await settledHeight(600);
    const panel = screen.getByRole('dialog', { name: 'AI Response' });
    expect(within(panel).getByText('Generating response...')).toBeInTheDocument();
    expect(screen.getByTitle('Copy response to clipboard')).toBeDisabled();

    await send(
      {
        type: 'tool_start',
        callId: 'c1',
        tool: 'get_current_time',
        input: { timeZone: 'Europe/Paris' },
      },
      { type: 'tool_start', callId: 'c2', tool: 'search', input: 'plain words' },
    );
    expect(within(panel).getByText('Tool activity')).toBeInTheDocument();
    expect(within(panel).getAllByText('RUNNING')).toHaveLength(2);

    await send(
      {
        type: 'tool_end',
        callId: 'c1',
        tool: 'get_current_time',
        output: '{"iso":"2025-03-14T15:30:00Z"}',
      },
      { type: 'error', callId: 'c2', tool: 'search', error: 'search failed' },
      {
        type: 'token',
        content: '## Paris\n\n- one\n- two\n\n```\ncode\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n',
      },
    );
    expect(within(panel).getByText('DONE')).toBeInTheDocument();
    expect(within(panel).getByText('ERROR')).toBeInTheDocument();
    expect(within(panel).getByText('Error')).toBeInTheDocument();
    // The answer is rendered at the next animation frame.
    expect(await within(panel).findByRole('heading', { name: 'Paris' })).toBeInTheDocument();
    expect(within(panel).getByRole('table')).toBeInTheDocument();
    expect(panel.querySelector('pre code')).toHaveTextContent('code');

    await user.click(within(panel).getByRole('button', { name: /get_current_time/ }));
    const input = within(panel).getByText('Input').nextElementSibling!;
    expect(input.textContent).toBe('{\n  "timeZone": "Europe/Paris"\n}');
    expect(input).toHaveClass('tool-value--json');
    await user.click(within(panel).getByRole('button', { name: /search/ }));
    expect(within(panel).getByText('plain words')).not.toHaveClass('tool-value--json');

    await endAnswer();
    expect(within(panel).queryByText('Generating response...')).not.toBeInTheDocument();
    expect(screen.getByTitle('Copy response to clipboard')).toBeEnabled();
    expect(screen.getByRole('button', { name: 'View Current Conversation' })).toHaveTextContent(
      '2',
    );

    await user.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    await settledHeight(54);
    expect(screen.getByRole('button', { name: 'View Current Conversation' })).toBeInTheDocument();
  });

  it('stays open for clicks on the bar, and its dismissal keeps what was typed after the answer', async () => {
    const { user, box } = setup();
    await ask(user, box, 'first');
    await send({ type: 'token', content: 'The answer' });
    await endAnswer();
    await waitFor(() => expect(box).toBeEnabled());
    const answerPanel = () => screen.queryByRole('dialog', { name: 'AI Response' });

    await user.click(box);
    await user.keyboard('next question');
    await user.click(box);
    await user.click(screen.getByRole('button', { name: 'Toggle voice input' }));
    await user.click(screen.getByRole('button', { name: 'View All Chat History' }));
    expect(answerPanel()).toBeInTheDocument();
    expect(box).toHaveValue('next question');

    await user.click(document.body);
    await waitFor(() => expect(answerPanel()).not.toBeInTheDocument());
    expect(box).toHaveValue('next question');
  });

  it('shows only the error box for a request that got no reply, and clears it on dismissal', async () => {
    // Time runs as usual, but the wait for news of a restart can be skipped.
    vi.useFakeTimers({ shouldAdvanceTime: true });
    sidecar.fetch.mockRejectedValue(new TypeError('Load failed'));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { user, box } = setup();
    await ask(user, box, 'hello');
    await act(() => vi.advanceTimersByTimeAsync(3000));
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent(
      "Error: Quenvar's assistant did not answer on 127.0.0.1:8765 (Load failed). It restarts " +
        'by itself when it stops: ask again in a moment. If this keeps happening, quit and ' +
        'start Quenvar again.',
    );
    expect(sidecar.fetch).toHaveBeenCalledTimes(1);
    const panel = screen.getByRole('dialog', { name: 'AI Response' });
    expect(within(panel).queryByText('Tool activity')).not.toBeInTheDocument();
    expect(panel.querySelector('.markdown')).toBeNull();
    expect(localStorage.getItem('chat_history')).toBeNull();

    await user.click(document.body);
    await waitFor(() => expect(screen.queryByRole('alert')).not.toBeInTheDocument());
    expect(box).toHaveValue('');
  });

  it('keeps the window open while any panel is, and closes all but the answer on focus loss', async () => {
    saveChatHistory([storedConversation('conv_a', 5000)]);
    const { user, box } = setup();
    await ask(user, box, 'slow question');
    await user.click(screen.getByRole('button', { name: 'View All Chat History' }));
    expect(await screen.findByRole('dialog', { name: 'Recent Conversations' })).toBeInTheDocument();

    await user.keyboard('{Escape}');
    await waitFor(() =>
      expect(
        screen.queryByRole('dialog', { name: 'Recent Conversations' }),
      ).not.toBeInTheDocument(),
    );
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(heights().at(-1)).toBe(600);

    await user.click(screen.getByRole('button', { name: 'View All Chat History' }));
    await screen.findByRole('dialog', { name: 'Recent Conversations' });
    act(() => host.setFocus(false));
    await waitFor(() =>
      expect(
        screen.queryByRole('dialog', { name: 'Recent Conversations' }),
      ).not.toBeInTheDocument(),
    );
    expect(screen.getByRole('dialog', { name: 'AI Response' })).toBeInTheDocument();
    expect(heights().at(-1)).toBe(600);
  });

  it('lists the five conversations updated last, deletes and picks them', async () => {
    const stored = [1, 6, 3, 5, 2, 4].map((n) => storedConversation(`conv_${n}`, n * 100_000));
    saveChatHistory(stored);
    const events: string[] = [];
    for (const name of ['conversationSelected', 'conversationDeleted', 'newConversation']) {
      window.addEventListener(name, (event) =>
        events.push(
          `${name}:${JSON.stringify((event as CustomEvent).detail?.id ?? (event as CustomEvent).detail ?? '')}`,
        ),
      );
    }
    const { user } = setup();
    const openRecent = async () => {
      await user.click(screen.getByRole('button', { name: 'View All Chat History' }));
      return screen.findByRole('dialog', { name: 'Recent Conversations' });
    };

    let panel = await openRecent();
    expect(within(panel).getByText('Your recent conversation history')).toBeInTheDocument();
    const titles = () =>
      within(panel)
        .queryAllByText(/^Chat conv_/)
        .map((title) => title.textContent);
    expect(titles()).toEqual([
      'Chat conv_6',
      'Chat conv_5',
      'Chat conv_4',
      'Chat conv_3',
      'Chat conv_2',
    ]);
    expect(within(panel).getAllByText('• 2 messages')).toHaveLength(5);

    await user.click(within(panel).getAllByTitle('Delete conversation')[0]);
    expect(titles()).toEqual(['Chat conv_5', 'Chat conv_4', 'Chat conv_3', 'Chat conv_2']);
    expect(events).toEqual(['conversationDeleted:"conv_6"']);
    expect(JSON.parse(localStorage.getItem('chat_history')!)).toHaveLength(5);

    await user.click(within(panel).getByText('Chat conv_4'));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(events.at(-1)).toBe('conversationSelected:"conv_4"');
    expect(JSON.parse(localStorage.getItem('selectedConversation')!).id).toBe('conv_4');
    expect(screen.getByRole('button', { name: 'View Current Conversation' })).toHaveTextContent(
      '2',
    );

    panel = await openRecent();
    expect(titles()).toEqual([
      'Chat conv_5',
      'Chat conv_4',
      'Chat conv_3',
      'Chat conv_2',
      'Chat conv_1',
    ]);
    expect(within(panel).getByText('Loading...')).toBeInTheDocument();

    await user.click(within(panel).getByTitle('Start new chat'));
    expect(events.at(-1)).toBe('newConversation:""');
    expect(localStorage.getItem('selectedConversation')).toBeNull();
    expect(
      screen.queryByRole('button', { name: 'View Current Conversation' }),
    ).not.toBeInTheDocument();
  });

  it('lists stored conversations that lack fields, and skips entries that are none', async () => {
    localStorage.setItem(
      'chat_history',
      JSON.stringify([null, { id: 'conv_bare', title: 'Bare', updatedAt: 5 }]),
    );
    const { user } = setup();
    await user.click(screen.getByRole('button', { name: 'View All Chat History' }));
    const panel = await screen.findByRole('dialog', { name: 'Recent Conversations' });
    expect(within(panel).getByText('Bare')).toBeInTheDocument();
    expect(within(panel).getByText('• 0 messages')).toBeInTheDocument();
  });

  it('says so when there is no conversation yet, and "View All" opens the history browser', async () => {
    const { user } = setup();
    await user.click(screen.getByRole('button', { name: 'View All Chat History' }));
    const panel = await screen.findByRole('dialog', { name: 'Recent Conversations' });
    expect(within(panel).getByText('No conversations yet')).toBeInTheDocument();
    expect(within(panel).getByText('Start chatting to see your history here')).toBeInTheDocument();

    await user.click(within(panel).getByTitle('View all conversations'));
    const browser = await screen.findByRole('dialog', { name: 'Conversation History' });
    expect(screen.queryByRole('dialog', { name: 'Recent Conversations' })).not.toBeInTheDocument();
    // The recent panel hands the focus over instead of taking it back to its button.
    await waitFor(() =>
      expect(within(browser).getByRole('textbox', { name: 'Search conversations' })).toHaveFocus(),
    );
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(within(browser).getByRole('textbox', { name: 'Search conversations' })).toHaveFocus();
  });

  it('shows the current conversation newest first with its summary, and "New Chat" leaves it', async () => {
    const { user } = setup();
    act(() => {
      window.dispatchEvent(
        new CustomEvent('conversationSelected', { detail: storedConversation('conv_x', 9000, 2) }),
      );
    });
    await user.click(screen.getByRole('button', { name: 'View Current Conversation' }));
    const panel = await screen.findByRole('dialog', { name: 'Current Conversation' });
    expect(within(panel).getByText('4 messages in this conversation')).toBeInTheDocument();
    expect(within(panel).getByText('2 exchanges about Q')).toBeInTheDocument();
    expect(
      within(panel)
        .getAllByText(/^(You|AI)$/)
        .map((label) => label.textContent),
    ).toEqual(['AI', 'You', 'AI', 'You']);

    await user.click(within(panel).getByRole('button', { name: 'New Chat' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).not.toBeInTheDocument());
    expect(
      screen.queryByRole('button', { name: 'View Current Conversation' }),
    ).not.toBeInTheDocument();
    await settledHeight(54);
  });

  it('explains the missing OpenAI key at the microphone, and counts attached images', async () => {
    const { user } = setup();
    const mic = screen.getByRole('button', { name: 'Toggle voice input' });
    await user.click(mic);
    expect(mic).toHaveAttribute('aria-pressed', 'true');
    expect(await screen.findByText('OpenAI Key Required')).toBeInTheDocument();
    await user.keyboard('{Escape}');
    await waitFor(() => expect(screen.queryByText('OpenAI Key Required')).not.toBeInTheDocument());

    localStorage.setItem(
      'settings',
      JSON.stringify({ selectedProvider: 'openai', apiKey: 'sk-1' }),
    );
    await user.click(mic);
    await user.click(mic);
    expect(screen.queryByText('OpenAI Key Required')).not.toBeInTheDocument();

    const picker = screen.getByTestId('attach-input');
    await user.upload(picker, [
      new File(['png'], 'a.png', { type: 'image/png' }),
      new File(['txt'], 'b.txt', { type: 'text/plain' }),
    ]);
    expect(await screen.findByLabelText('1 attached')).toHaveTextContent('1');
  });
});
