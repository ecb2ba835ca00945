import { encodeWav, floatArrayToWav } from './wav';

const text = (view: DataView, offset: number) =>
  String.fromCharCode(...new Uint8Array(view.buffer, offset, 4));

describe('encodeWav', () => {
  it('writes a 44-byte PCM header whose sizes follow the sample count', () => {
    const view = new DataView(encodeWav(new Float32Array(16000)));
    expect(view.byteLength).toBe(32044);
    expect([text(view, 0), text(view, 8), text(view, 12), text(view, 36)]).toEqual([
      'RIFF',
      'WAVE',
      'fmt ',
      'data',
    ]);
    expect(view.getUint32(4, true)).toBe(32036);
    expect(view.getUint32(40, true)).toBe(32000);
    expect([view.getUint32(16, true), view.getUint16(20, true), view.getUint16(22, true)]).toEqual([
      16, 1, 1,
    ]);
    expect([view.getUint32(24, true), view.getUint32(28, true)]).toEqual([16000, 32000]);
    expect([view.getUint16(32, true), view.getUint16(34, true)]).toEqual([2, 16]);
  });

  it('takes another sample rate into the rate and byte-rate fields', () => {
    const view = new DataView(encodeWav(new Float32Array(2), 44100));
    expect([view.getUint32(24, true), view.getUint32(28, true)]).toEqual([44100, 88200]);
  });

  it('clamps, scales by 32768 below zero and 32767 above, and truncates toward zero', () => {
    const input = [-1, 1, 0.5, -0.5, 0, 2, -3, 1e-5, -1e-5, NaN];
    const view = new DataView(encodeWav(Float32Array.from(input)));
    const out = input.map((_, i) => view.getInt16(44 + i * 2, true));
    expect(out).toEqual([-32768, 32767, 16383, -16384, 0, 32767, -32768, 0, 0, 0]);
  });
});

describe('floatArrayToWav', () => {
  it('hands the file on as audio/wav', () => {
    const blob = floatArrayToWav(new Float32Array(10));
    expect(blob.type).toBe('audio/wav');
    expect(blob.size).toBe(64);
  });
});
