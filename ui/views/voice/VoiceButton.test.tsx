import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';

import { createCompletionEngine } from '../../core/chat';
import type { MicHandle } from '../../core/voice/detectorRuntime';
import { MICROPHONE_REFUSED } from '../../core/voice/startFailure';
import { VoiceButton } from './VoiceButton';

// The real detector over a microphone that opens as each test says.
const mic = vi.hoisted(() => ({ opens: [] as Array<() => Promise<MicHandle>> }));

vi.mock('../../core/voice/detector', async (importActual) => {
  const actual = await importActual<typeof import('../../core/voice/detector')>();
  return {
    ...actual,
    createVoiceDetector: (options: Parameters<typeof actual.createVoiceDetector>[0]) =>
      actual.createVoiceDetector({ ...options, openMic: () => mic.opens.shift()!() }),
  };
});

vi.mock('../../core/runtimeSettings', async (importActual) => {
  const actual = await importActual<typeof import('../../core/runtimeSettings')>();
  const page = actual.pageSettingsFrom({});
  return { ...actual, loadPageSettings: async () => page };
});

const handle = (): MicHandle => ({
  start: vi.fn(async () => {}),
  pause: vi.fn(async () => {}),
  destroy: vi.fn(async () => {}),
});

/** The bar's voice button with the overlay's state behind it. */
function renderBar() {
  const engine = createCompletionEngine();
  function Bar() {
    const [enabled, setEnabled] = useState(false);
    const [hintOpen, setHintOpen] = useState(false);
    return (
      <VoiceButton
        enabled={enabled}
        onEnabledChange={setEnabled}
        hintOpen={hintOpen}
        onHintOpenChange={setHintOpen}
        keyAvailable
        submit={engine.submit}
        setState={engine.setState}
      />
    );
  }
  render(<Bar />);
  return engine;
}

describe('VoiceButton', () => {
  it('with the microphone refused, is off again with the reason, and clicking it tries again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    mic.opens = [
      async () => {
        throw new DOMException('Permission denied', 'NotAllowedError');
      },
      async () => handle(),
    ];
    const engine = renderBar();
    await userEvent.click(screen.getByRole('button', { name: 'Toggle voice input' }));
    await waitFor(() => expect(engine.getState().error).toBe(MICROPHONE_REFUSED));
    const off = screen.getByRole('button', { name: 'Toggle voice input' });
    expect(off).toHaveAttribute('aria-pressed', 'false');

    await userEvent.click(off);
    await screen.findByRole('button', { name: 'Stop listening' });
    // Listening now: the reason it could not is gone from the answer panel.
    expect(engine.getState().error).toBeNull();
    expect(mic.opens).toEqual([]);
  });
});
