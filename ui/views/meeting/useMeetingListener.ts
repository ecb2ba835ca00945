import { useCallback, useEffect, useRef, useState } from 'react';

import { closeMeetingAudio, openMeetingAudio } from '../../core/commands';
import { isInsideHost } from '../../core/host';
import {
  findMeetingDevice,
  meetingConstraints,
  type OpenHostMonitor,
} from '../../core/meeting/meetingDevice';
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
  hostMonitor?: { open: OpenHostMonitor; close: () => Promise<unknown> };
}

const browserMedia = () => navigator.mediaDevices;

const appHostMonitor = {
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
  const lines = useRef(transcript);
  useEffect(() => {
    lines.current = transcript;
  }, [transcript]);

  useEffect(() => {
    if (!listening) return;
    let detector: VoiceDetector | null = null;
    let gone = false;
    let askedHost = false;
    const openHostMonitor = () => {
      askedHost = true;
      return hostMonitor.open();
    };
    const stopWith = (why: string) => {
      if (gone) return;
      setProblem(why);
      setListening(false);
    };
    void (async () => {
      const [device, page] = await Promise.all([
        findMeetingDevice(media(), openHostMonitor),
        loadPageSettings(),
      ]);
      if (gone) return;
      if ('problem' in device) return stopWith(device.problem);
      console.log('[meeting] Listening to', device.label);
      detector = createDetector({
        assetPath: voiceAssetPath(page.voiceAssetBase),
        constraints: meetingConstraints(device.deviceId),
        onUtterance: (samples) =>
          void handleMeetingUtterance(samples, {
            getSettings,
            transcribe: (audio, key) =>
              transcribeAudio(audio, key, { apiBase: page.transcriptionApiBase }),
            add: (line) => lines.current.add(line),
            reportProblem: setProblem,
            now: Date.now,
          }),
      });
      const started = detector;
      started.subscribe(() => {
        const { errored } = started.getState();
        if (errored) stopWith(`Cannot listen to the meeting: ${errored}`);
      });
    })();
    return () => {
      gone = true;
      // The source the host added goes only after the recording from it has ended.
      void (detector?.destroy() ?? Promise.resolve()).then(() => {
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
    setListening(true);
  }, [listening]);

  return { listening, problem, toggle };
}
