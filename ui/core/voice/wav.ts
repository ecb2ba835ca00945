// 16-bit PCM WAV from the detector's float samples: the form the
// transcription service accepts.

export const WAV_SAMPLE_RATE = 16000;
const HEADER_BYTES = 44;

function writeText(view: DataView, offset: number, text: string): void {
  for (let i = 0; i < text.length; i++) view.setUint8(offset + i, text.charCodeAt(i));
}

/** Full scale is asymmetric in 16 bits: −1 maps to −32768, 1 to 32767. */
function toInt16(sample: number): number {
  const clamped = Math.max(-1, Math.min(1, sample));
  return Math.trunc(clamped < 0 ? clamped * 32768 : clamped * 32767);
}

/** The bytes of a mono 16-bit WAV file holding `samples`. */
export function encodeWav(samples: Float32Array, sampleRate = WAV_SAMPLE_RATE): ArrayBuffer {
  const dataBytes = samples.length * 2;
  const buffer = new ArrayBuffer(HEADER_BYTES + dataBytes);
  const view = new DataView(buffer);
  writeText(view, 0, 'RIFF');
  view.setUint32(4, 36 + dataBytes, true);
  writeText(view, 8, 'WAVE');
  writeText(view, 12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  writeText(view, 36, 'data');
  view.setUint32(40, dataBytes, true);
  samples.forEach((sample, i) => view.setInt16(HEADER_BYTES + i * 2, toInt16(sample), true));
  return buffer;
}

/** `encodeWav` as a file object of type "audio/wav". */
export function floatArrayToWav(samples: Float32Array, sampleRate = WAV_SAMPLE_RATE): Blob {
  return new Blob([encodeWav(samples, sampleRate)], { type: 'audio/wav' });
}
