import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createRef } from 'react';
import type { Mock } from 'vitest';

import { installFakeHost, removeFakeHost, type InvokeFn } from '../../core/hostTesting';
import { Integrations } from './Integrations';

let invoke: Mock<InvokeFn>;
let answers: Record<string, () => unknown>;

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  answers = { is_google_connected: () => false };
  invoke = vi.fn<InvokeFn>(async (command) => answers[command]?.());
  installFakeHost(invoke);
});
afterEach(() => {
  removeFakeHost();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function renderPanel(isOpen = true) {
  const anchor = createRef<HTMLDivElement>();
  const onClose = vi.fn();
  const view = render(
    <>
      <div ref={anchor} />
      <Integrations isOpen={isOpen} onClose={onClose} anchor={anchor} />
    </>,
  );
  return { view, onClose, anchor };
}

const card = async (name: string) =>
  (await screen.findByText(name, { selector: '.integration-card__name' })).closest('li')!;
const namesIn = (group: string) =>
  within(screen.getByRole('region', { name: group }))
    .getAllByRole('listitem')
    .map((item) => item.getAttribute('data-integration'));

describe('Integrations panel', () => {
  it('groups the twelve cards in their order, with Google Suite first under Productivity', async () => {
    renderPanel();
    await card('Google Suite');
    expect(namesIn('Communication')).toEqual(['slack', 'outlook', 'gmail']);
    expect(namesIn('Productivity')).toEqual([
      'google-suite',
      'notion',
      'google-calendar',
      'google-docs',
      'google-slides',
      'google-sheets',
    ]);
    expect(namesIn('Dev')).toEqual(['linear', 'github']);
    expect(namesIn('Other')).toEqual(['loops']);
  });

  it('shows stubs as coming soon, twice, with their Connect button disabled', async () => {
    renderPanel();
    const slack = await card('Slack');
    expect(within(slack).getAllByText('Coming soon')).toHaveLength(2);
    expect(within(slack).getByRole('button', { name: 'Connect' })).toBeDisabled();
  });

  it('connects Google Suite, showing the busy state until the host answers', async () => {
    let finish!: () => void;
    answers.connect_google_suite = () => new Promise<void>((resolve) => (finish = resolve));
    renderPanel();
    const google = await card('Google Suite');
    await userEvent.click(within(google).getByRole('button', { name: 'Connect' }));
    expect(within(google).getByRole('button', { name: 'Connecting...' })).toBeDisabled();
    finish();
    expect(await within(google).findByText('Connected successfully')).toBeInTheDocument();
    expect(within(google).getByRole('button', { name: 'Disconnect' })).toBeEnabled();
  });

  it("shows a failed connect with the host's text and keeps Connect", async () => {
    answers.connect_google_suite = () => {
      throw new Error('Missing environment variable: GOOGLE_CLIENT_ID');
    };
    renderPanel();
    const google = await card('Google Suite');
    await userEvent.click(within(google).getByRole('button', { name: 'Connect' }));
    expect(
      await within(google).findByText('Missing environment variable: GOOGLE_CLIENT_ID'),
    ).toBeInTheDocument();
    expect(within(google).getByRole('button', { name: 'Connect' })).toBeEnabled();
  });

  it('when connected, offers Disconnect; a failing disconnect shows the failure and Connect', async () => {
    answers.is_google_connected = () => true;
    answers.disconnect_google_suite = () => {
      throw new Error('Failed to revoke token: offline');
    };
    renderPanel();
    const google = await card('Google Suite');
    await userEvent.click(await within(google).findByRole('button', { name: 'Disconnect' }));
    expect(await within(google).findByText('Failed to revoke token: offline')).toBeInTheDocument();
    expect(within(google).getByRole('button', { name: 'Connect' })).toBeInTheDocument();
  });

  it('builds the list anew on every opening, and reads a failed status as not connected', async () => {
    answers.is_google_connected = () => true;
    const { view, onClose, anchor } = renderPanel();
    await within(await card('Google Suite')).findByRole('button', { name: 'Disconnect' });
    const rerender = (isOpen: boolean) =>
      view.rerender(
        <>
          <div ref={anchor} />
          <Integrations isOpen={isOpen} onClose={onClose} anchor={anchor} />
        </>,
      );
    rerender(false);
    answers.is_google_connected = () => {
      throw new Error('no token store');
    };
    rerender(true);
    await waitFor(async () =>
      expect(
        within(await card('Google Suite')).getByRole('button', { name: 'Connect' }),
      ).toBeInTheDocument(),
    );
    expect(invoke.mock.calls.filter(([command]) => command === 'is_google_connected')).toHaveLength(
      2,
    );
    expect(console.error).toHaveBeenCalledWith(
      '[Integrations][Google] Failed to check connection status:',
      expect.any(Error),
    );
  });
});
