import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { Mock } from 'vitest';

import { fakeAgentServer, type FakeAgentServer } from '../../core/chat/testing';
import { installFakeHost, removeFakeHost, type InvokeFn } from '../../core/hostTesting';
import { OverlayScreen } from '../screens/OverlayScreen';

// The capture button in the real overlay, with a fake host answering
// capture_screen and a fake agent server receiving the question.

const PNG_BASE64 = btoa('\x89PNG\r\n\x1a\nfake pixels');

let sidecar: FakeAgentServer;
let invoke: Mock<InvokeFn>;
let capture: () => Promise<unknown>;

beforeEach(() => {
  localStorage.clear();
  vi.stubGlobal(
    'ResizeObserver',
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  );
  sidecar = fakeAgentServer();
  vi.stubGlobal('fetch', sidecar.fetch);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  capture = async () => ({ type: 'image/png', base64: PNG_BASE64, width: 2048, height: 1280 });
  invoke = vi.fn<InvokeFn>(async (command) => {
    if (command === 'capture_screen') return capture();
    return command === 'get_optimized_file_context' ? [] : null;
  });
  installFakeHost(invoke);
});

afterEach(() => {
  removeFakeHost();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('Capture screen', () => {
  it('attaches the capture to the next question and is disabled while it runs', async () => {
    const user = userEvent.setup();
    render(<OverlayScreen />);
    const button = screen.getByRole('button', { name: 'Capture screen' });
    expect(button).toHaveAttribute('title', 'Capture screen');

    await user.click(button);
    expect(await screen.findByLabelText('1 attached')).toBeInTheDocument();
    expect(invoke).toHaveBeenCalledWith('capture_screen', undefined);

    await user.click(screen.getByPlaceholderText('Ask me anything...'));
    await user.keyboard('Look{Enter}');
    await waitFor(() => expect(sidecar.requests).toHaveLength(1));
    const [attached] = sidecar.requests[0].body.attachments as { name: string }[];
    expect(attached).toMatchObject({ type: 'image/png', base64: PNG_BASE64 });
    expect(attached.name).toMatch(/^screen-capture-\d{6}\.png$/);
    expect(button).toBeDisabled();

    await act(async () => sidecar.send([{ type: 'token', content: 'A chart.' }]));
    await act(async () => sidecar.end());
    await waitFor(() => expect(button).toBeEnabled());
  }, 15_000);

  it('is disabled while the capture itself runs, and shows the host text when it fails', async () => {
    let finish!: (reason: Error) => void;
    capture = () => new Promise((_, reject) => (finish = reject));
    const user = userEvent.setup();
    render(<OverlayScreen />);
    const button = screen.getByRole('button', { name: 'Capture screen' });
    await user.click(button);
    expect(button).toBeDisabled();

    const text = 'Screen capture is not available here: it needs an X11 session (or XWayland).';
    await act(async () => finish(new Error(text)));
    expect(await screen.findByText(text)).toBeInTheDocument();
    expect(button).toBeEnabled();
    expect(screen.queryByLabelText(/attached/)).not.toBeInTheDocument();
  });
});
