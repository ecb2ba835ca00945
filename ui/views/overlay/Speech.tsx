import { Mic } from 'lucide-react';
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';

import type { CompletionState } from '../../core/chat/types';
import { loadPageSettings } from '../../core/runtimeSettings';
import { getSettings } from '../../core/settings/store';
import {
  createVoiceDetector,
  type DetectorState,
  type VoiceDetector,
  type VoiceDetectorOptions,
} from '../../core/voice/detector';
import { voiceAssetPath } from '../../core/voice/detectorSettings';
import { transcribeAudio } from '../../core/voice/transcription';
import { handleUtterance } from '../../core/voice/utterance';
import { IconButton } from '../ui/IconButton';
import { Spinner } from '../ui/Spinner';
import './speech.css';

interface SpeechProps {
  submit: (text: string) => unknown;
  setState: (change: Partial<CompletionState>) => void;
  setEnableVAD: (enabled: boolean) => void;
  /** Hears each spoken question (the meeting transcript's "Me" lines). */
  onSpoken?: (text: string, startedAt: number) => void;
  /** The real microphone detector unless given (tests). */
  createDetector?: (options: VoiceDetectorOptions) => VoiceDetector;
}

const LOADING: DetectorState = {
  listening: false,
  userSpeaking: false,
  loading: true,
  errored: null,
};
const noDetector = () => () => {};

export type SpeechFace = 'transcribing' | 'speaking' | 'listening' | 'idle';

export function speechFace(transcribing: boolean, detector: DetectorState): SpeechFace {
  if (transcribing) return 'transcribing';
  if (detector.userSpeaking) return 'speaking';
  return detector.listening ? 'listening' : 'idle';
}

/**
 * The listening button: the detector lives as long as the button, and each
 * utterance it cuts becomes a question.
 */
export function Speech({
  submit,
  setState,
  setEnableVAD,
  onSpoken,
  createDetector = createVoiceDetector,
}: SpeechProps) {
  const [detector, setDetector] = useState<VoiceDetector | null>(null);
  const [transcribing, setTranscribing] = useState(false);
  // The utterance handler outlives renders; it reads the latest callbacks.
  const chat = useRef({ submit, setState, onSpoken });
  useEffect(() => {
    chat.current = { submit, setState, onSpoken };
  }, [submit, setState, onSpoken]);

  useEffect(() => {
    let created: VoiceDetector | null = null;
    let gone = false;
    void loadPageSettings().then((page) => {
      if (gone) return;
      created = createDetector({
        assetPath: voiceAssetPath(page.voiceAssetBase),
        onUtterance: (samples) =>
          void handleUtterance(samples, {
            getSettings,
            transcribe: (audio, key) =>
              transcribeAudio(audio, key, { apiBase: page.transcriptionApiBase }),
            submit: (text) => chat.current.submit(text),
            showError: (error) => chat.current.setState({ error }),
            setTranscribing,
            onSpoken: (text, startedAt) => chat.current.onSpoken?.(text, startedAt),
          }),
      });
      setDetector(created);
    });
    return () => {
      gone = true;
      void created?.destroy();
    };
  }, [createDetector]);

  const state = useSyncExternalStore(
    detector?.subscribe ?? noDetector,
    detector ? detector.getState : () => LOADING,
  );
  const face = speechFace(transcribing, state);

  const toggle = async () => {
    if (!detector) return;
    if (state.listening) {
      await detector.pause();
      setEnableVAD(false);
    } else {
      setEnableVAD(true);
      await detector.start();
    }
  };

  return (
    <IconButton
      label={state.listening ? 'Stop listening' : 'Start listening'}
      aria-pressed={state.listening}
      data-face={face}
      className={`speech-button${face === 'listening' || face === 'speaking' ? ' is-listening' : ''}`}
      onClick={() => void toggle()}
    >
      {face === 'transcribing' && <Spinner size={18} label="Transcribing" />}
      {face === 'speaking' && <span className="speech-button__dot" aria-hidden />}
      {face === 'listening' && <span className="speech-button__square" aria-hidden />}
      {face === 'idle' && <Mic size={18} />}
    </IconButton>
  );
}
