import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';

import { fakeAgentServer, type FakeAgentServer } from '../../core/chat/testing';
import { sampleConversation } from '../../core/conversations/testing';
import { installFakeHost, removeFakeHost } from '../../core/hostTesting';
import { forgetSidecarToken } from '../../core/sidecar';
import { OverlayScreen } from '../screens/OverlayScreen';

// The answer panel's permission questions and the current conversation's
// attachments, in the overlay against a fake host and a fake agent server.

let sidecar: FakeAgentServer;
const send = (...events: unknown[]) => act(async () => sidecar.send(events));

// Whole-screen tests are slow on a busy machine.
vi.setConfig({ testTimeout: 20000 });

beforeEach(() => {
  localStorage.clear();
  forgetSidecarToken();
  sidecar = fakeAgentServer();
  vi.stubGlobal('fetch', sidecar.fetch);
  for (const level of ['log', 'warn'] as const) {
    vi.spyOn(console, level).mockImplementation(() => {});
  }
  installFakeHost(async (command) => (command === 'get_optimized_file_context' ? [] : null));
});
afterEach(() => {
  removeFakeHost();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

async function askInOverlay(text: string) {
  const user = userEvent.setup();
  render(<OverlayScreen />);
  await user.click(screen.getByPlaceholderText('Ask me anything...'));
  await user.keyboard(`${text}{Enter}`);
  await waitFor(() => expect(sidecar.requests).toHaveLength(1));
  return { user, panel: await screen.findByRole('dialog', { name: 'AI Response' }) };
}

const mailTo = (to: string, id: string, callId = `call-${id}`) => [
  { type: 'tool_start', callId, tool: 'gmail_send', input: { to: [to] } },
  { type: 'tool_confirm', id, callId, tool: 'gmail_send', input: { to: [to] } },
];
const mailBob = (id: string) => mailTo('bob@example.com', id);
const ended = (id: string) => ({
  type: 'tool_end',
  callId: `call-${id}`,
  tool: 'gmail_send',
  output: 'The user declined.',
});

describe('a tool call that asks permission', () => {
  it('shows its input with Allow and Deny, sends the click, and shows the choice until it ends', async () => {
    const { user, panel } = await askInOverlay('Mail Bob');
    await send(...mailBob('uuid-1'));
    const question = within(panel).getByRole('group', { name: 'Quenvar wants to run gmail_send' });
    expect(within(question).getByText(/bob@example\.com/)).toBeInTheDocument();

    await user.click(within(question).getByRole('button', { name: 'Deny' }));
    expect(await within(panel).findByText('You denied this.')).toBeInTheDocument();
    expect(sidecar.confirms.map((c) => c.body)).toEqual([{ id: 'uuid-1', allow: false }]);
    expect(within(panel).queryByRole('button', { name: /Allow|Deny/ })).not.toBeInTheDocument();
    expect(within(panel).getByText('Waiting for the tool...')).toBeInTheDocument();

    await send(ended('uuid-1'));
    expect(within(panel).getByText('DONE')).toBeInTheDocument();
    expect(within(panel).getByText('You denied this.')).toBeInTheDocument();
    expect(within(panel).queryByText('Waiting for the tool...')).not.toBeInTheDocument();
  });

  it('is answered from the keyboard, the focus staying on the answer', async () => {
    const { user, panel } = await askInOverlay('Mail Bob');
    await send(...mailBob('uuid-2'));
    within(panel).getByRole('button', { name: 'Allow' }).focus();
    await user.keyboard('{Enter}');
    const choice = await within(panel).findByText('You allowed this.');
    expect(sidecar.confirms[0].body).toEqual({ id: 'uuid-2', allow: true });
    expect(choice.closest('p')).toHaveFocus();
  });

  it('says why an answer did not reach the assistant, and takes it again', async () => {
    sidecar.confirmReply = () =>
      Response.json({ error: 'Missing or wrong access token' }, { status: 403 });
    const { user, panel } = await askInOverlay('Mail Bob');
    await send(...mailBob('uuid-4'));
    await user.click(within(panel).getByRole('button', { name: 'Allow' }));

    const alert = await within(panel).findByRole('alert');
    expect(alert).toHaveTextContent(
      'Your answer did not reach the assistant: Missing or wrong access token (HTTP 403)',
    );
    expect(within(panel).queryByText('You allowed this.')).not.toBeInTheDocument();

    sidecar.confirmReply = () => Response.json({ ok: true });
    await user.click(within(panel).getByRole('button', { name: 'Allow' }));
    expect(await within(panel).findByText('You allowed this.')).toBeInTheDocument();
    expect(within(panel).queryByRole('alert')).not.toBeInTheDocument();
    expect(sidecar.confirms.map((c) => c.body)).toEqual([
      { id: 'uuid-4', allow: true },
      { id: 'uuid-4', allow: true },
    ]);
  });

  it("keeps each call's question on its own row when another call of the tool fails", async () => {
    const { user, panel } = await askInOverlay('Mail Bob and Carol');
    await send(...mailTo('bob@example.com', 'q-bob'), ...mailTo('carol@example.com', 'q-carol'));
    expect(within(panel).getAllByRole('group')).toHaveLength(2);

    await send({
      type: 'error',
      callId: 'call-q-bob',
      tool: 'gmail_send',
      error: 'Tool gmail_send failed',
    });
    const [question] = within(panel).getAllByRole('group');
    expect(question).toHaveTextContent('carol@example.com');
    expect(question).not.toHaveTextContent('bob@example.com');

    await user.click(within(question).getByRole('button', { name: 'Allow' }));
    await waitFor(() => expect(sidecar.confirms).toHaveLength(1));
    expect(sidecar.confirms[0].body).toEqual({ id: 'q-carol', allow: true });
  });

  it('loses its buttons when the question times out unanswered', async () => {
    const { panel } = await askInOverlay('Mail Bob');
    await send(...mailBob('uuid-3'));
    await send(ended('uuid-3'));
    expect(within(panel).queryByRole('group')).not.toBeInTheDocument();
    expect(sidecar.confirms).toEqual([]);
  });
});

describe('attachments', () => {
  it('refuses an image over 20 MB in the answer panel, keeping the others', async () => {
    render(<OverlayScreen />);
    const big = new File(['x'], 'scan.png', { type: 'image/png' });
    Object.defineProperty(big, 'size', { value: 25 * 1024 * 1024 });
    const small = new File(['x'], 'cat.png', { type: 'image/png' });
    fireEvent.change(screen.getByTestId('attach-input'), { target: { files: [big, small] } });
    const alert = await screen.findByRole('alert');
    expect(alert).toHaveTextContent('scan.png is too large to attach: images can be up to 20 MB.');
    await waitFor(() => expect(screen.getByLabelText('1 attached')).toBeInTheDocument());
  });

  it('lists the images of a question by name and size in the current conversation', async () => {
    const user = userEvent.setup();
    render(<OverlayScreen />);
    const conversation = sampleConversation('conv_img');
    conversation.messages[0] = {
      ...conversation.messages[0],
      attachments: [{ name: 'cat.png', type: 'image/png', size: 1536 }],
    };
    act(() => {
      window.dispatchEvent(new CustomEvent('conversationSelected', { detail: conversation }));
    });
    await user.click(screen.getByRole('button', { name: 'View Current Conversation' }));
    const list = await screen.findByRole('list', { name: 'Attached images' });
    expect(list).toHaveTextContent('cat.png');
    expect(list).toHaveTextContent('1.5 KB');
    expect(list.closest('article')).toHaveAttribute('data-role', 'user');
  });
});
