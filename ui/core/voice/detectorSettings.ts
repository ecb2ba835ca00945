// The voice-activity detector's settings. The detector counts in frames of
// the legacy Silero model; its package takes durations, so each count is
// turned into milliseconds of whole frames.

export const DETECTOR_MODEL = 'legacy';
export const MODEL_FILE = 'silero_vad_legacy.onnx';
export const WORKLET_FILE = 'vad.worklet.bundle.min.js';

/** The model's input rate, samples per second. */
export const MODEL_SAMPLE_RATE = 16000;
/** Samples per frame at 16 kHz for the legacy model (96 ms). */
export const FRAME_SAMPLES = 1536;
export const MS_PER_FRAME = (FRAME_SAMPLES * 1000) / MODEL_SAMPLE_RATE;

export const REDEMPTION_FRAMES = 8;
export const MIN_SPEECH_FRAMES = 3;
export const PRE_SPEECH_PAD_FRAMES = 1;

/** The speaking indicator shows while a frame's probability is above this. */
export const USER_SPEAKING_THRESHOLD = 0.6;

export const DETECTOR_SETTINGS = {
  positiveSpeechThreshold: 0.5,
  negativeSpeechThreshold: 0.35,
  redemptionMs: REDEMPTION_FRAMES * MS_PER_FRAME,
  minSpeechMs: MIN_SPEECH_FRAMES * MS_PER_FRAME,
  preSpeechPadMs: PRE_SPEECH_PAD_FRAMES * MS_PER_FRAME,
  submitUserSpeechOnPause: false,
};

/** Where the app serves the model, the worklet and the inference runtime's files. */
export const APP_VOICE_ASSET_PATH = '/vad/';

/** The folder address the detector's files are loaded from ("" bases end with "/"). */
export function voiceAssetPath(base: string | null): string {
  return base ? base.replace(/\/*$/, '/') : APP_VOICE_ASSET_PATH;
}
