import { Mic } from 'lucide-react';
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';

import type { StateChange } from '../../core/chat';
import { loadPageSettings } from '../../core/runtimeSettings';
import { getSettings } from '../../core/settings/store';
import {
  createVoiceDetector,
  type DetectorState,
  type VoiceDetector,
  type VoiceDetectorOptions,
} from '../../core/voice/detector';
import { voiceAssetPath } from '../../core/voice/detectorSettings';
import { isStartFailureMessage, startFailureMessage } from '../../core/voice/startFailure';
import { transcribeAudio } from '../../core/voice/transcription';
import { createUtteranceQueue, type UtteranceQueue } from '../../core/voice/utteranceQueue';
import { IconButton } from '../ui/IconButton';
import { Spinner } from '../ui/Spinner';
import './speech.css';

interface SpeechProps {
  submit: (text: string) => unknown;
  setState: (change: StateChange) => void;
  setEnableVAD: (enabled: boolean) => void;
  /** Hears each spoken question (the meeting transcript's "Me" lines). */
  onSpoken?: (text: string, startedAt: number) => void;
  /** Tells the meeting's other side heard through the microphone, which is not asked. */
  isEcho?: (text: string, startedAt: number) => Promise<boolean>;
  /** The real microphone detector unless given (tests). */
  createDetector?: (options: VoiceDetectorOptions) => VoiceDetector;
}

interface Voice {
  detector: VoiceDetector;
  utterances: UtteranceQueue;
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
 * utterance it cuts becomes a question, in the order spoken. Whatever is
 * still being transcribed when the button goes is dropped.
 */
export function Speech({
  submit,
  setState,
  setEnableVAD,
  onSpoken,
  isEcho,
  createDetector = createVoiceDetector,
}: SpeechProps) {
  const [voice, setVoice] = useState<Voice | null>(null);
  const [transcribing, setTranscribing] = useState(false);
  // The utterance queue outlives renders; it reads the latest callbacks.
  const chat = useRef({ submit, setState, setEnableVAD, onSpoken, isEcho });
  useEffect(() => {
    chat.current = { submit, setState, setEnableVAD, onSpoken, isEcho };
  }, [submit, setState, setEnableVAD, onSpoken, isEcho]);

  useEffect(() => {
    let created: Voice | null = null;
    let gone = false;
    void loadPageSettings().then((page) => {
      if (gone) return;
      const utterances = createUtteranceQueue({
        getSettings,
        transcribe: (audio, key, signal) =>
          transcribeAudio(audio, key, { apiBase: page.transcriptionApiBase, signal }),
        submit: (text) => chat.current.submit(text),
        showError: (error) => chat.current.setState({ error }),
        setTranscribing,
        onSpoken: (text, startedAt) => chat.current.onSpoken?.(text, startedAt),
        isEcho: async (text, startedAt) => (await chat.current.isEcho?.(text, startedAt)) ?? false,
      });
      const detector = createDetector({
        assetPath: voiceAssetPath(page.voiceAssetBase),
        onUtterance: (samples) => utterances.add(samples),
      });
      created = { detector, utterances };
      setVoice(created);
    });
    return () => {
      gone = true;
      created?.utterances.cancel();
      void created?.detector.destroy();
    };
  }, [createDetector]);

  const state = useSyncExternalStore(
    voice?.detector.subscribe ?? noDetector,
    voice ? voice.detector.getState : () => LOADING,
  );
  const face = speechFace(transcribing, state);

  // A detector that cannot listen would leave voice input on but deaf:
  // switch it off and say why; switching it on again tries again.
  const { errored, refused, listening } = state;
  useEffect(() => {
    if (errored === null) return;
    chat.current.setState({ error: startFailureMessage({ errored, refused }) });
    chat.current.setEnableVAD(false);
  }, [errored, refused]);

  // Listening again answers why it could not before.
  useEffect(() => {
    if (!listening) return;
    chat.current.setState((current) =>
      isStartFailureMessage(current.error) ? { error: null } : {},
    );
  }, [listening]);

  const toggle = async () => {
    if (!voice) return;
    if (state.listening) {
      // Before the pause: a transcription that ends meanwhile is not asked.
      voice.utterances.cancel();
      await voice.detector.pause();
      setEnableVAD(false);
    } else {
      setEnableVAD(true);
      await voice.detector.start();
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
