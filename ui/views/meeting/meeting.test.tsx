import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useRef } from 'react';

import { NO_MONITOR_PROBLEM, type AudioInput } from '../../core/meeting/meetingDevice';
import { freshDefaultSettings } from '../../core/settings/defaults';
import { saveSettingsToStorage } from '../../core/settings/store';
import type { VoiceDetector, VoiceDetectorOptions } from '../../core/voice/detector';
import { MeetingButton } from './MeetingButton';
import { TranscriptPanel } from './TranscriptPanel';
import { useMeeting } from './useMeeting';

vi.mock('../../core/runtimeSettings', async (importActual) => {
  const actual = await importActual<typeof import('../../core/runtimeSettings')>();
  const page = actual.pageSettingsFrom({ transcriptionApiBase: 'http://127.0.0.1:4010' });
  return { ...actual, loadPageSettings: async () => page };
});

const MONITOR = { kind: 'audioinput', label: 'Monitor of Speakers', deviceId: 'mon' };
const MIC = { kind: 'audioinput', label: 'USB Microphone', deviceId: 'mic' };

function setup(inputs: AudioInput[] = [MIC, MONITOR]) {
  const hostMonitor = { open: vi.fn(async () => null), close: vi.fn(async () => {}) };
  const made: { options: VoiceDetectorOptions; detector: VoiceDetector }[] = [];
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
  const media = {
    enumerateDevices: async () => inputs as MediaDeviceInfo[],
    getUserMedia: vi.fn(),
  };
  const options = { createDetector, media: () => media, hostMonitor };
  function Harness() {
    const bar = useRef<HTMLDivElement>(null);
    const meeting = useMeeting(options);
    return (
      <div ref={bar}>
        <MeetingButton
          listening={meeting.listening}
          problem={meeting.problem}
          onToggle={meeting.toggle}
          hintOpen={meeting.hintOpen}
          onHintOpenChange={meeting.setHintOpen}
        />
        <TranscriptPanel
          anchor={bar}
          lines={meeting.lines}
          listening={meeting.listening}
          problem={meeting.problem}
          open={meeting.panelOpen}
          onOpenChange={meeting.setPanelOpen}
          onClear={meeting.transcript.clear}
          attached={meeting.attached}
          onAttachedChange={meeting.setAttached}
        />
      </div>
    );
  }
  render(<Harness />);
  return { made, hostMonitor, user: userEvent.setup() };
}

const keyed = () =>
  saveSettingsToStorage({
    ...freshDefaultSettings(),
    selectedProvider: 'claude',
    openAiApiKey: 'sk-voice',
    isOpenAiApiKeySubmitted: true,
  });

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('listening to the meeting', () => {
  it('is off at start, and without a key says what is missing instead of listening', async () => {
    const { made, user } = setup();
    const toggle = screen.getByRole('button', { name: 'Listen to the meeting' });
    expect(toggle).toHaveAttribute('aria-pressed', 'false');
    expect(screen.queryByLabelText('Meeting transcript')).toBeNull();
    await user.click(toggle);
    const hint = await screen.findByRole('dialog', { name: 'Cannot listen to the meeting' });
    expect(hint).toHaveTextContent('an OpenAI API key for speech-to-text is needed');
    expect(made).toEqual([]);
  });

  it('explains a missing monitor and stays off', async () => {
    keyed();
    const { made, hostMonitor, user } = setup([MIC]);
    await user.click(screen.getByRole('button', { name: 'Listen to the meeting' }));
    const hint = await screen.findByRole('dialog', { name: 'Cannot listen to the meeting' });
    expect(hint).toHaveTextContent(NO_MONITOR_PROBLEM);
    // The host was asked for one, and whatever it did is undone.
    expect(hostMonitor.open).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(hostMonitor.close).toHaveBeenCalledTimes(1));
    expect(screen.getByRole('button', { name: 'Listen to the meeting' })).toHaveAttribute(
      'aria-pressed',
      'false',
    );
    expect(made).toEqual([]);
  });

  it('records the monitor, shows each utterance as a "Them" line, copies, clears and stops', async () => {
    keyed();
    const fetch = vi.fn(async () => new Response(' When is the deadline? '));
    vi.stubGlobal('fetch', fetch);
    const { made, user } = setup();
    await user.click(screen.getByRole('button', { name: 'Listen to the meeting' }));
    await waitFor(() => expect(made).toHaveLength(1));
    expect(made[0].options.constraints).toMatchObject({
      audio: { deviceId: { exact: 'mon' }, echoCancellation: false },
    });
    expect(screen.getByRole('button', { name: 'Stop listening to the meeting' })).toBeTruthy();
    const indicator = screen.getByLabelText('Meeting transcript');
    expect(indicator).toHaveTextContent('Live');

    await act(async () => made[0].options.onUtterance(new Float32Array(16_000)));
    expect(fetch).toHaveBeenCalledWith(
      'http://127.0.0.1:4010/v1/audio/transcriptions',
      expect.anything(),
    );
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

    await user.click(screen.getByRole('button', { name: 'Stop listening to the meeting' }));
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
