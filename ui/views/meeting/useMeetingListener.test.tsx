import { act, renderHook, waitFor } from '@testing-library/react';

import type { MeetingAudioMoved } from '../../core/commands';
import { createMeetingTranscript } from '../../core/meeting/transcript';
import { freshDefaultSettings } from '../../core/settings/defaults';
import { saveSettingsToStorage } from '../../core/settings/store';
import type { VoiceDetector, VoiceDetectorOptions } from '../../core/voice/detector';
import { useMeetingListener } from './useMeetingListener';

vi.mock('../../core/runtimeSettings', async (importActual) => {
  const actual = await importActual<typeof import('../../core/runtimeSettings')>();
  const page = actual.pageSettingsFrom({});
  return { ...actual, loadPageSettings: async () => page };
});

const LABEL = 'Monitor of the sound output (Quenvar)';

// The host's monitor moves when the default output changes: the recording
// follows it, and stops with the host's reason when it cannot.
function setup() {
  saveSettingsToStorage({
    ...freshDefaultSettings(),
    openAiApiKey: 'sk-voice',
    isOpenAiApiKeySubmitted: true,
  });
  let moved: (change: MeetingAudioMoved) => void = () => {};
  const hostMonitor = {
    open: vi.fn(async () => LABEL),
    close: vi.fn(async () => {}),
    watch: vi.fn(async (handler: (change: MeetingAudioMoved) => void) => {
      moved = handler;
      return () => {};
    }),
  };
  const detectors: { options: VoiceDetectorOptions; destroy: ReturnType<typeof vi.fn> }[] = [];
  const createDetector = (options: VoiceDetectorOptions): VoiceDetector => {
    const destroy = vi.fn(async () => {});
    detectors.push({ options, destroy });
    return {
      getState: () => ({ listening: true, userSpeaking: false, loading: false, errored: null }),
      subscribe: () => () => {},
      start: vi.fn(async () => {}),
      pause: vi.fn(async () => {}),
      destroy,
    };
  };
  let deviceId = 'first';
  const media = {
    enumerateDevices: async () =>
      [{ kind: 'audioinput', label: LABEL, deviceId }] as MediaDeviceInfo[],
    getUserMedia: vi.fn(),
  };
  const hook = renderHook(() =>
    useMeetingListener(createMeetingTranscript(), {
      createDetector,
      media: () => media,
      hostMonitor,
    }),
  );
  return {
    hook,
    hostMonitor,
    detectors,
    move: (change: MeetingAudioMoved, nextDevice = deviceId) => {
      deviceId = nextDevice;
      act(() => moved(change));
    },
  };
}

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

test('a moved monitor is recorded anew; a lost one stops listening with the reason', async () => {
  const { hook, hostMonitor, detectors, move } = setup();
  act(() => hook.result.current.toggle());
  await waitFor(() => expect(detectors).toHaveLength(1));
  expect(detectors[0]!.options.constraints).toMatchObject({
    audio: { deviceId: { exact: 'first' } },
  });

  move({ label: LABEL }, 'second');
  await waitFor(() => expect(detectors).toHaveLength(2));
  expect(detectors[0]!.destroy).toHaveBeenCalled();
  expect(detectors[1]!.options.constraints).toMatchObject({
    audio: { deviceId: { exact: 'second' } },
  });
  // The host made the new source itself: it is not asked again.
  expect(hostMonitor.open).toHaveBeenCalledTimes(1);
  expect(hook.result.current.listening).toBe(true);

  const why = 'Listening stopped: the sound output changed and the new one cannot be recorded.';
  move({ problem: why });
  expect(hook.result.current.listening).toBe(false);
  expect(hook.result.current.problem).toBe(why);
  await waitFor(() => expect(hostMonitor.close).toHaveBeenCalled());
  expect(detectors[1]!.destroy).toHaveBeenCalled();
});
