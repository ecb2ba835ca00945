import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';

import { announceNewConversation } from '../../core/chat';
import { fakeAgentServer, type FakeAgentServer } from '../../core/chat/testing';
import { installFakeHost, removeFakeHost, type InvokeFn } from '../../core/hostTesting';
import { freshDefaultSettings } from '../../core/settings/defaults';
import { saveSettingsToStorage } from '../../core/settings/store';
import type { VoiceDetector, VoiceDetectorOptions } from '../../core/voice/detector';
import { OverlayScreen } from './OverlayScreen';

// The overlay during and after a meeting: which questions carry its
// transcript. The meeting's audio comes from a fake detector; transcription
// and the agent server are fakes on `fetch`.

vi.mock('../../core/runtimeSettings', async (importActual) => {
  const actual = await importActual<typeof import('../../core/runtimeSettings')>();
  const page = actual.pageSettingsFrom({ transcriptionApiBase: 'http://127.0.0.1:4010' });
  return { ...actual, loadPageSettings: async () => page };
});

const MONITOR = { kind: 'audioinput', label: 'Monitor of Speakers', deviceId: 'mon' };
const HEARD = 'When is the deadline?';

let sidecar: FakeAgentServer;
let detectors: VoiceDetectorOptions[];

function meetingListener() {
  const detector: VoiceDetector = {
    getState: () => ({ listening: true, userSpeaking: false, loading: false, errored: null }),
    subscribe: () => () => {},
    start: async () => {},
    pause: async () => {},
    destroy: async () => {},
  };
  return {
    createDetector: (options: VoiceDetectorOptions) => {
      detectors.push(options);
      return detector;
    },
    media: () => ({
      enumerateDevices: async () => [MONITOR] as MediaDeviceInfo[],
      getUserMedia: vi.fn(),
    }),
    hostMonitor: { open: async () => null, close: async () => {} },
  };
}

beforeEach(() => {
  localStorage.clear();
  saveSettingsToStorage({
    ...freshDefaultSettings(),
    selectedProvider: 'claude',
    openAiApiKey: 'sk-voice',
    isOpenAiApiKeySubmitted: true,
  });
  sidecar = fakeAgentServer();
  detectors = [];
  vi.stubGlobal('fetch', (url: string, init?: RequestInit) =>
    String(url).endsWith('/v1/audio/transcriptions')
      ? Promise.resolve(new Response(HEARD))
      : sidecar.fetch(url, init),
  );
  for (const level of ['log', 'warn'] as const) {
    vi.spyOn(console, level).mockImplementation(() => {});
  }
  installFakeHost(
    vi.fn<InvokeFn>(async (command) => (command === 'get_optimized_file_context' ? [] : null)),
  );
});

afterEach(() => {
  removeFakeHost();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const chip = () => screen.queryByRole('group', { name: 'Meeting transcript attached' });

/** Asks, answers, and gives the transcript texts the question carried. */
async function ask(user: ReturnType<typeof userEvent.setup>, question: string) {
  const asked = sidecar.requests.length;
  await user.click(screen.getByRole('textbox', { name: 'Ask me anything...' }));
  await user.keyboard(`${question}{Enter}`);
  await waitFor(() => expect(sidecar.requests).toHaveLength(asked + 1));
  await act(async () => {
    sidecar.send([{ type: 'token', content: 'An answer.' }]);
    sidecar.end();
  });
  await waitFor(() =>
    expect(screen.getByRole('textbox', { name: 'Ask me anything...' })).toBeEnabled(),
  );
  const sent = sidecar.requests.at(-1)!.body.transcript as { text: string }[] | undefined;
  return sent?.map((line) => line.text);
}

describe('the meeting transcript and the questions', () => {
  it('goes with questions after listening stops only while attached, and never into a later conversation unasked', async () => {
    const user = userEvent.setup();
    render(<OverlayScreen meetingListener={meetingListener()} />);
    expect(chip()).toBeNull();

    await user.click(screen.getByRole('button', { name: 'Listen to the meeting' }));
    await waitFor(() => expect(detectors).toHaveLength(1));
    await act(async () => detectors[0].onUtterance(new Float32Array(16_000)));
    expect(chip()).not.toBeNull();
    // A new conversation while the meeting goes on is about the meeting too.
    act(() => announceNewConversation());
    expect(chip()).not.toBeNull();

    await user.click(screen.getByRole('button', { name: 'Stop listening to the meeting' }));
    expect(chip()).not.toBeNull();
    expect(await ask(user, 'What did they ask?')).toEqual([HEARD]);

    act(() => announceNewConversation());
    expect(await ask(user, 'Something else')).toBeUndefined();
    expect(chip()).toBeNull();

    // Attached again by hand, from the transcript.
    await user.click(screen.getByRole('button', { name: 'Meeting transcript' }));
    const panel = await screen.findByRole('dialog', { name: 'Meeting Transcript' });
    const attach = within(panel).getByRole('button', { name: 'Attach to questions' });
    expect(attach).toHaveAttribute('aria-pressed', 'false');
    await user.click(attach);
    expect(attach).toHaveAttribute('aria-pressed', 'true');
    await user.keyboard('{Escape}');
    expect(await ask(user, 'Summarise the meeting')).toEqual([HEARD]);

    await user.click(
      within(chip()!).getByRole('button', { name: 'Remove the meeting transcript from questions' }),
    );
    expect(chip()).toBeNull();
    expect(await ask(user, 'And the weather?')).toBeUndefined();
  });
});
