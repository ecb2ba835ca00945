import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { Mock } from 'vitest';

import { announceNewConversation } from '../../core/chat';
import { fakeAgentServer, type FakeAgentServer } from '../../core/chat/testing';
import { installFakeHost, removeFakeHost, type InvokeFn } from '../../core/hostTesting';
import { neverSuggest } from '../../core/meeting/callSuggestion';
import { NO_MONITOR_PROBLEM, type AudioInput } from '../../core/meeting/meetingDevice';
import { freshDefaultSettings } from '../../core/settings/defaults';
import { getSettings, saveSettingsToStorage } from '../../core/settings/store';
import type { VoiceDetector, VoiceDetectorOptions } from '../../core/voice/detector';
import { NeverSuggestedCalls } from '../meeting/NeverSuggestedCalls';
import { OverlayScreen } from './OverlayScreen';

// The overlay during and after a meeting: listening, the transcript panel, and
// which questions carry the transcript. The meeting's audio comes from a fake
// detector; transcription and the agent server are fakes on `fetch`.

vi.mock('../../core/runtimeSettings', async (importActual) => {
  const actual = await importActual<typeof import('../../core/runtimeSettings')>();
  const page = actual.pageSettingsFrom({ transcriptionApiBase: 'http://127.0.0.1:4010' });
  return { ...actual, loadPageSettings: async () => page };
});

const MONITOR = { kind: 'audioinput', label: 'Monitor of Speakers', deviceId: 'mon' };
const MIC = { kind: 'audioinput', label: 'USB Microphone', deviceId: 'mic' };
const HEARD = 'When is the deadline?';
/** A second of audio as loud as speech (silence is not sent for transcription). */
const speech = () => new Float32Array(16_000).fill(0.1);
const TRANSCRIPTION_URL = 'http://127.0.0.1:4010/v1/audio/transcriptions';

let sidecar: FakeAgentServer;
let transcribe: Mock<(url: string, init?: RequestInit) => Promise<Response>>;
/** Meeting notes, written when listening stops. */
let notes: Mock<(url: string, init?: RequestInit) => Promise<Response>>;
let made: { options: VoiceDetectorOptions; detector: VoiceDetector }[];

/** The meeting heard through fake devices: the overlay's `meetingListener`, and the host's monitor. */
function meetingListener(inputs: AudioInput[] = [MIC, MONITOR]) {
  const hostMonitor = { open: vi.fn(async () => null), close: vi.fn(async () => {}) };
  const createDetector = (options: VoiceDetectorOptions): VoiceDetector => {
    const detector: VoiceDetector = {
      getState: () => ({ listening: true, userSpeaking: false, loading: false, errored: null }),
      subscribe: () => () => {},
      start: vi.fn(async () => {}),
      pause: vi.fn(async () => {}),
      destroy: vi.fn(async () => {}),
    };
    made.push({ options, detector });
    return detector;
  };
  const media = () => ({
    enumerateDevices: async () => inputs as MediaDeviceInfo[],
    getUserMedia: vi.fn(),
  });
  return { createDetector, media, hostMonitor };
}

function renderOverlay(inputs?: AudioInput[]) {
  const listener = meetingListener(inputs);
  render(<OverlayScreen meetingListener={listener} />);
  return { hostMonitor: listener.hostMonitor, user: userEvent.setup() };
}

/** Settings with the OpenAI key that transcription needs, beside another provider's. */
const keyed = () =>
  saveSettingsToStorage({
    ...freshDefaultSettings(),
    selectedProvider: 'claude',
    openAiApiKey: 'sk-voice',
    isOpenAiApiKeySubmitted: true,
  });

beforeEach(() => {
  localStorage.clear();
  sidecar = fakeAgentServer();
  made = [];
  // Transcribed with the spaces around it that the transcription service answers.
  transcribe = vi.fn(async () => new Response(` ${HEARD} `));
  notes = vi.fn(async () => new Response('data: {"type":"token","content":"## Summary"}\n'));
  vi.stubGlobal('fetch', (url: string, init?: RequestInit) => {
    if (String(url) === TRANSCRIPTION_URL) return transcribe(url, init);
    return String(url).endsWith('/api/notes/stream') ? notes(url, init) : sidecar.fetch(url, init);
  });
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

const listen = () => screen.getByRole('button', { name: 'Listen to the meeting' });
const stopListening = () => screen.getByRole('button', { name: 'Stop listening to the meeting' });

describe('listening to the meeting', () => {
  it('is off at start, and without a key says what is missing instead of listening', async () => {
    const { user } = renderOverlay();
    expect(listen()).toHaveAttribute('aria-pressed', 'false');
    expect(screen.queryByLabelText('Meeting transcript')).toBeNull();
    await user.click(listen());
    const hint = await screen.findByRole('dialog', { name: 'Cannot listen to the meeting' });
    expect(hint).toHaveTextContent('an OpenAI API key for speech-to-text is needed');
    expect(made).toEqual([]);
  });

  it('explains a missing monitor and stays off', async () => {
    keyed();
    const { hostMonitor, user } = renderOverlay([MIC]);
    await user.click(listen());
    const hint = await screen.findByRole('dialog', { name: 'Cannot listen to the meeting' });
    expect(hint).toHaveTextContent(NO_MONITOR_PROBLEM);
    // The host was asked for one, and whatever it did is undone.
    expect(hostMonitor.open).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(hostMonitor.close).toHaveBeenCalledTimes(1));
    expect(listen()).toHaveAttribute('aria-pressed', 'false');
    expect(made).toEqual([]);
  });

  it('records the monitor, shows each utterance as a "Them" line, copies, clears and stops', async () => {
    keyed();
    const { user } = renderOverlay();
    await user.click(listen());
    await waitFor(() => expect(made).toHaveLength(1));
    expect(made[0].options.constraints).toMatchObject({
      audio: { deviceId: { exact: 'mon' }, echoCancellation: false },
    });
    expect(stopListening()).toBeTruthy();
    const indicator = screen.getByLabelText('Meeting transcript');
    expect(indicator).toHaveTextContent('Live');

    await act(async () => made[0].options.onUtterance(speech()));
    expect(transcribe).toHaveBeenCalledWith(TRANSCRIPTION_URL, expect.anything());
    await user.click(indicator);
    const panel = await screen.findByRole('dialog', { name: 'Meeting Transcript' });
    const line = await within(panel).findByRole('listitem');
    expect(line).toHaveAttribute('data-speaker', 'Them');
    expect(line).toHaveTextContent(/^\d\d:\d\d:\d\dThemWhen is the deadline\?$/);

    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    await user.click(within(panel).getByRole('button', { name: 'Copy transcript' }));
    await waitFor(() =>
      expect(writeText).toHaveBeenCalledWith(
        expect.stringMatching(/^\[\d\d:\d\d:\d\d\] Them: When is the deadline\?$/),
      ),
    );

    await user.click(stopListening());
    expect(made[0].detector.destroy).toHaveBeenCalled();
    // The lines stay reachable (and clearable) once listening stops.
    expect(screen.getByLabelText('Meeting transcript')).toHaveTextContent('1');
    await user.click(screen.getByLabelText('Meeting transcript'));
    const reopened = await screen.findByRole('dialog', { name: 'Meeting Transcript' });
    await user.click(within(reopened).getByRole('button', { name: 'Clear transcript' }));
    expect(screen.queryByLabelText('Meeting transcript')).toBeNull();
    expect(screen.queryByRole('dialog', { name: 'Meeting Transcript' })).toBeNull();
  });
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
    keyed();
    const { user } = renderOverlay([MONITOR]);
    expect(chip()).toBeNull();

    await user.click(listen());
    await waitFor(() => expect(made).toHaveLength(1));
    await act(async () => made[0].options.onUtterance(speech()));
    expect(chip()).not.toBeNull();
    // A new conversation while the meeting goes on is about the meeting too.
    act(() => announceNewConversation());
    expect(chip()).not.toBeNull();

    await user.click(stopListening());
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
    // Stopping also wrote the meeting's notes, once.
    expect(notes).toHaveBeenCalledTimes(1);
  }, 15_000);
});

describe('a call noticed on the sound server', () => {
  it('is suggested without recording; "Never for this app" is stored and Listen listens', async () => {
    keyed();
    const listCalls = vi.fn(async () => [{ application: 'Teams' }, { application: 'Zoom' }]);
    render(<OverlayScreen meetingListener={meetingListener([MONITOR])} listCalls={listCalls} />);
    const user = userEvent.setup();
    const suggestion = await screen.findByRole('dialog', { name: 'Call noticed' });
    expect(suggestion).toHaveTextContent('A call seems to be on in Teams. Listen to the meeting?');
    expect(made).toEqual([]);

    await user.click(within(suggestion).getByRole('button', { name: 'Never for this app' }));
    await waitFor(() => expect(suggestion).toHaveTextContent('on in Zoom.'));
    expect(getSettings()?.meetingCallsNeverSuggested).toEqual(['Teams']);
    expect(made).toEqual([]);

    await user.click(within(suggestion).getByRole('button', { name: 'Listen' }));
    await waitFor(() => expect(made).toHaveLength(1));
    expect(stopListening()).toHaveAttribute('aria-pressed', 'true');
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Call noticed' })).toBeNull());
  });

  it('"Never for this app" is taken back in the quick settings', async () => {
    neverSuggest('Teams');
    render(<NeverSuggestedCalls />);
    await userEvent
      .setup()
      .click(screen.getByRole('button', { name: 'Suggest listening to calls in Teams again' }));
    expect(getSettings()?.meetingCallsNeverSuggested).toEqual([]);
    expect(screen.queryByRole('region', { name: 'Calls not suggested' })).toBeNull();
  });

  it('"Not now" puts it away for that call', async () => {
    const listCalls = vi.fn(async () => [{ application: 'Zoom' }]);
    render(<OverlayScreen meetingListener={meetingListener([MONITOR])} listCalls={listCalls} />);
    const user = userEvent.setup();
    const suggestion = await screen.findByRole('dialog', { name: 'Call noticed' });
    await user.click(within(suggestion).getByRole('button', { name: 'Not now' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Call noticed' })).toBeNull());
    expect(made).toEqual([]);
  });
});
