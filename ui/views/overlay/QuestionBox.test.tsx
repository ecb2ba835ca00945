import { act, render, screen } from '@testing-library/react';

import type { Mock } from 'vitest';

import {
  installFakeHost,
  removeFakeHost,
  type FakeHost,
  type InvokeFn,
} from '../../core/hostTesting';
import { SIDECAR_STATUS_EVENT } from '../../core/sidecarStatus';
import { QuestionBox } from './QuestionBox';

// The question box tells what the sidecar is doing while a question would wait.

let host: FakeHost;
let invoke: Mock<InvokeFn>;

beforeEach(() => {
  invoke = vi.fn<InvokeFn>(async () => null);
  host = installFakeHost(invoke);
});
afterEach(removeFakeHost);

describe('the question box placeholder', () => {
  it.each([
    [
      { state: 'preparing', step: "Installing the assistant's packages" },
      "Preparing the assistant… Installing the assistant's packages",
    ],
    [{ state: 'preparing', step: '' }, 'Preparing the assistant…'],
    [
      { state: 'preparing', step: 'Starting the assistant', restarting: true },
      'The assistant stopped; restarting…',
    ],
    [
      { state: 'unavailable', message: 'The assistant needs Node.js.' },
      'The assistant cannot start. Ask anything to see why.',
    ],
  ])('reads %j as "%s", and as usual once ready again', async (status, placeholder) => {
    render(<QuestionBox value="" onChange={() => {}} onSubmit={() => {}} isLoading={false} />);
    const box = screen.getByRole('textbox');
    // Asked for the status once it listens for its changes.
    await vi.waitFor(() => expect(invoke).toHaveBeenCalledWith('get_sidecar_status', undefined));
    await act(async () => host.announce(SIDECAR_STATUS_EVENT, status));
    expect(box).toHaveAttribute('placeholder', placeholder);
    await act(async () => host.announce(SIDECAR_STATUS_EVENT, { state: 'ready' }));
    expect(box).toHaveAttribute('placeholder', 'Ask me anything...');
  });
});
