import { useCallback, useEffect, useRef, useState } from 'react';

import { findMeetingDevice, meetingConstraints } from '../../core/meeting/meetingDevice';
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
}

const browserMedia = () => navigator.mediaDevices;

/**
 * Listening to the meeting: off at every start; while on, a detector records
 * the monitor of the sound output and each utterance becomes a "Them" line.
 * `problem` says why it cannot listen (or why the last utterance was lost).
 */
export function useMeetingListener(
  transcript: MeetingTranscript,
  { createDetector = createVoiceDetector, media = browserMedia }: MeetingListenerOptions = {},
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
    const stopWith = (why: string) => {
      if (gone) return;
      setProblem(why);
      setListening(false);
    };
    void (async () => {
      const [device, page] = await Promise.all([findMeetingDevice(media()), loadPageSettings()]);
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
      void detector?.destroy();
    };
  }, [listening, createDetector, media]);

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
