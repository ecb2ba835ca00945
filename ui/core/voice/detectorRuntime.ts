import { FrameProcessor, type FrameProcessorEvent } from '@ricky0123/vad-web/dist/frame-processor';
import { Message } from '@ricky0123/vad-web/dist/messages';
import { SileroLegacy } from '@ricky0123/vad-web/dist/models/legacy';
import { MicVAD, ort } from '@ricky0123/vad-web/dist/real-time-vad';

import {
  DETECTOR_MODEL,
  DETECTOR_SETTINGS,
  FRAME_SAMPLES,
  MODEL_FILE,
  MODEL_SAMPLE_RATE,
  MS_PER_FRAME,
} from './detectorSettings';

// The detector package and its inference runtime, loaded only when voice
// input is switched on (the page loads this module on demand: it and the
// model weigh more than the rest of the overlay).

export interface MicCallbacks {
  onUtterance: (samples: Float32Array) => void;
  onProbability: (probability: number) => void;
}

/** A running microphone detector. `destroy` releases the microphone and the audio context. */
export interface MicHandle {
  start(): Promise<void>;
  pause(): Promise<void>;
  destroy(): Promise<void>;
}

const MIC_CONSTRAINTS: MediaStreamConstraints = {
  audio: { channelCount: 1, echoCancellation: true, autoGainControl: true, noiseSuppression: true },
};

function configureRuntime(assetPath: string): void {
  ort.env.wasm.wasmPaths = assetPath;
  // Threads need a cross-origin-isolated page; one thread keeps up with
  // 96 ms frames with room to spare.
  ort.env.wasm.numThreads = 1;
  ort.env.logLevel = 'error';
}

const stopTracks = (stream: MediaStream | null) =>
  stream?.getTracks().forEach((track) => track.stop());

/**
 * Opens the microphone (or the input `constraints` name) and starts
 * listening, with the files under `assetPath`.
 */
export async function openMicDetector(
  assetPath: string,
  callbacks: MicCallbacks,
  constraints: MediaStreamConstraints = MIC_CONSTRAINTS,
): Promise<MicHandle> {
  // The page owns the audio context and the stream so that a detector that
  // fails half-way through starting still gives both back. At the model's
  // own rate the input is resampled once, natively, and the whole audio graph
  // (the capture, the detector's worklet, the output it keeps running) works
  // on a third of the samples of a 44.1 or 48 kHz device.
  const audioContext = new AudioContext({ sampleRate: MODEL_SAMPLE_RATE });
  let stream: MediaStream | null = null;
  const getStream = async () => {
    stream = await navigator.mediaDevices.getUserMedia(constraints);
    return stream;
  };
  try {
    const detector = await MicVAD.new({
      ...DETECTOR_SETTINGS,
      model: DETECTOR_MODEL,
      baseAssetPath: assetPath,
      onnxWASMBasePath: assetPath,
      ortConfig: () => configureRuntime(assetPath),
      audioContext,
      getStream,
      resumeStream: getStream,
      startOnLoad: true,
      onSpeechEnd: callbacks.onUtterance,
      onFrameProcessed: (probabilities) => callbacks.onProbability(probabilities.isSpeech),
    });
    return {
      start: () => detector.start(),
      pause: () => detector.pause(),
      async destroy() {
        try {
          await detector.destroy();
        } finally {
          stopTracks(stream);
          await audioContext.close();
        }
      },
    };
  } catch (error) {
    stopTracks(stream);
    await audioContext.close().catch(() => {});
    throw error;
  }
}

export interface SpeechAnalysis {
  /** Each delivered utterance as [first frame, frame after the last], counted in input frames. */
  utterances: Array<[number, number]>;
  /** The model's speech probability for each frame. */
  probabilities: number[];
  /** Time spent in the model and the frame rules, in milliseconds. */
  processingMs: number;
}

/**
 * Runs the detector's frame rules and model over recorded 16 kHz samples, as
 * the microphone detector would (benchmarks and tests of the real model).
 */
export async function analyseSpeech(
  samples: Float32Array,
  assetPath: string,
): Promise<SpeechAnalysis> {
  configureRuntime(assetPath);
  const model = await SileroLegacy.new(ort, () =>
    fetch(assetPath + MODEL_FILE).then((reply) => reply.arrayBuffer()),
  );
  const processor = new FrameProcessor(
    model.process,
    model.reset_state,
    DETECTOR_SETTINGS,
    MS_PER_FRAME,
  );
  processor.resume();
  const analysis: SpeechAnalysis = { utterances: [], probabilities: [], processingMs: 0 };
  let frame = 0;
  const onEvent = (event: FrameProcessorEvent) => {
    if (event.msg === Message.FrameProcessed) analysis.probabilities.push(event.probs.isSpeech);
    if (event.msg === Message.SpeechEnd) {
      analysis.utterances.push([frame + 1 - event.audio.length / FRAME_SAMPLES, frame + 1]);
    }
  };
  try {
    for (; (frame + 1) * FRAME_SAMPLES <= samples.length; frame++) {
      const start = performance.now();
      await processor.process(
        samples.slice(frame * FRAME_SAMPLES, (frame + 1) * FRAME_SAMPLES),
        onEvent,
      );
      analysis.processingMs += performance.now() - start;
    }
  } finally {
    await model.release();
  }
  return analysis;
}
