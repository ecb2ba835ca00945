import { useCallback, useEffect, useRef, useState } from 'react';

import {
  closeMeetingAudio,
  MEETING_AUDIO_EVENT,
  openMeetingAudio,
  type MeetingAudioMoved,
} from '../../core/commands';
import { isInsideHost, listen, type UnlistenFn } from '../../core/host';
import {
  findMeetingDevice,
  meetingConstraints,
  type OpenHostMonitor,
} from '../../core/meeting/meetingDevice';
import { FRESH_HEALTH, nextHealth, type UtteranceOutcome } from '../../core/meeting/health';
import { handleMeetingUtterance, NO_KEY_PROBLEM } from '../../core/meeting/meetingUtterance';
import type { MeetingTranscript } from '../../core/meeting/transcript';
import { loadPageSettings } from '../../core/runtimeSettings';
import { getSettings } from '../../core/settings/store';
import {
  createVoiceDetector,
  type VoiceDetector,
  type VoiceDetectorOptions,
} from '../../core/voice/detector';
import { voiceAssetPath } from '../../core/voice/detectorSettings';
import { transcribeAudio } from '../../core/voice/transcription';
import { transcriptionKey } from '../../core/voice/voiceKey';

export interface MeetingListenerOptions {
  /** The real detector and media devices unless given (tests). */
  createDetector?: (options: VoiceDetectorOptions) => VoiceDetector;
  media?: () => Parameters<typeof findMeetingDevice>[0];
  /** The host's monitor of the default output (see `openMeetingAudio`). */
  hostMonitor?: HostMonitor;
}

interface HostMonitor {
  open: OpenHostMonitor;
  close: () => Promise<unknown>;
  /** Calls `moved` whenever the host remade the monitor over another output, or lost it. */
  watch?: (moved: (change: MeetingAudioMoved) => void) => Promise<UnlistenFn>;
}

const browserMedia = () => navigator.mediaDevices;

/**
 * How long the meeting's detector may take after the microphone's to deliver
 * the same sound: both end an utterance after the same silence, a moment apart.
 */
const ECHO_SETTLE_MS = 600;
/** Longest wait for the meeting's transcriptions before a spoken question is asked anyway. */
const ECHO_WAIT_MS = 10_000;

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

const appHostMonitor: HostMonitor = {
  async open() {
    if (!isInsideHost()) return null;
    try {
      return (await openMeetingAudio()).label;
    } catch (error) {
      console.warn('[meeting] The host cannot record the sound output:', error);
      return null;
    }
  },
  close: () =>
    closeMeetingAudio().catch((error: unknown) =>
      console.warn('[meeting] Failed to release the sound output:', error),
    ),
  watch: (moved) =>
    isInsideHost()
      ? listen<MeetingAudioMoved>(MEETING_AUDIO_EVENT, (event) => moved(event.payload))
      : Promise.resolve(() => {}),
};

/**
 * Listening to the meeting: off at every start; while on, a detector records
 * the monitor of the sound output and each utterance becomes a "Them" line.
 * `problem` says why it cannot listen (or why the last utterance was lost).
 */
export function useMeetingListener(
  transcript: MeetingTranscript,
  {
    createDetector = createVoiceDetector,
    media = browserMedia,
    hostMonitor = appHostMonitor,
  }: MeetingListenerOptions = {},
) {
  const [listening, setListening] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [health, setHealth] = useState(FRESH_HEALTH);
  // The meeting's transcriptions still running.
  const running = useRef(new Set<Promise<void>>());
  const lines = useRef(transcript);
  useEffect(() => {
    lines.current = transcript;
  }, [transcript]);

  useEffect(() => {
    if (!listening) return;
    let detector: VoiceDetector | null = null;
    let gone = false;
    let askedHost = false;
    let stopWatching: UnlistenFn = () => {};
    // A detector being ended while the monitor moves.
    let ending: Promise<unknown> = Promise.resolve();
    const openHostMonitor = () => {
      askedHost = true;
      return hostMonitor.open();
    };
    const stopWith = (why: string) => {
      if (gone) return;
      setProblem(why);
      setListening(false);
    };
    // Records from the monitor the host names (`monitorLabel`), or from one
    // the webview lists itself; again whenever the host moves it.
    const record = async (monitorLabel: OpenHostMonitor) => {
      const [device, page] = await Promise.all([
        findMeetingDevice(media(), monitorLabel),
        loadPageSettings(),
      ]);
      if (gone) return;
      if ('problem' in device) return stopWith(device.problem);
      console.log('[meeting] Listening to', device.label);
      const record = (outcome: UtteranceOutcome) => {
        if (!gone) setHealth((current) => nextHealth(current, outcome));
      };
      const started = createDetector({
        assetPath: voiceAssetPath(page.voiceAssetBase),
        constraints: meetingConstraints(device.deviceId),
        onUtterance: (samples) => {
          const handled = handleMeetingUtterance(samples, {
            getSettings,
            transcribe: (audio, key) =>
              transcribeAudio(audio, key, {
                apiBase: page.transcriptionApiBase,
                source: 'meeting',
              }),
            add: (line) => lines.current.add(line),
            reportProblem: setProblem,
            now: Date.now,
            record,
          });
          running.current.add(handled);
          void handled.finally(() => running.current.delete(handled));
        },
      });
      detector = started;
      started.subscribe(() => {
        const { errored } = started.getState();
        if (errored && detector === started) stopWith(`Cannot listen to the meeting: ${errored}`);
      });
    };
    const moved = (change: MeetingAudioMoved) => {
      if (gone) return;
      if ('problem' in change) return stopWith(change.problem);
      console.log('[meeting] The sound output changed; listening to the new one');
      const previous = detector;
      detector = null;
      ending = previous?.destroy() ?? Promise.resolve();
      void ending.then(() => record(async () => change.label));
    };
    void (async () => {
      stopWatching = (await hostMonitor.watch?.(moved)) ?? stopWatching;
      if (gone) return stopWatching();
      await record(openHostMonitor);
    })();
    return () => {
      gone = true;
      stopWatching();
      // The source the host added goes only after the recording from it has ended.
      void Promise.all([ending, detector?.destroy()]).then(() => {
        if (askedHost) void hostMonitor.close();
      });
    };
  }, [listening, createDetector, media, hostMonitor]);

  const toggle = useCallback(() => {
    if (listening) {
      setListening(false);
      setProblem(null);
      return;
    }
    // Without a key every utterance would be lost: say so instead of listening.
    if ('warning' in transcriptionKey(getSettings())) {
      setProblem(NO_KEY_PROBLEM);
      return;
    }
    setProblem(null);
    setHealth(FRESH_HEALTH);
    setListening(true);
  }, [listening]);

  /**
   * Resolves once the meeting's audio of the last moments is in the
   * transcript: what the microphone heard meanwhile can then be compared.
   */
  const settled = useCallback(async () => {
    await pause(ECHO_SETTLE_MS);
    await Promise.race([Promise.allSettled([...running.current]), pause(ECHO_WAIT_MS)]);
  }, []);

  return { listening, problem, health, toggle, settled };
}
