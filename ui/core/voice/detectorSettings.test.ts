import { FrameProcessor, type FrameProcessorEvent } from '@ricky0123/vad-web/dist/frame-processor';
import { Message } from '@ricky0123/vad-web/dist/messages';

import { DETECTOR_SETTINGS, FRAME_SAMPLES, MS_PER_FRAME, voiceAssetPath } from './detectorSettings';

// The package's own frame processor with our settings and a scripted model:
// the frame rules as they will run, one probability per frame.
async function utterances(probabilities: number[]) {
  const queue = [...probabilities];
  const model = async () => {
    const isSpeech = queue.shift() ?? 0;
    return { isSpeech, notSpeech: 1 - isSpeech };
  };
  const processor = new FrameProcessor(model, () => {}, DETECTOR_SETTINGS, MS_PER_FRAME);
  processor.resume();
  const delivered: number[] = [];
  let misfires = 0;
  const onEvent = (event: FrameProcessorEvent) => {
    if (event.msg === Message.SpeechEnd) delivered.push(event.audio.length / FRAME_SAMPLES);
    if (event.msg === Message.VADMisfire) misfires++;
  };
  for (let i = 0; i < probabilities.length; i++) {
    await processor.process(new Float32Array(FRAME_SAMPLES), onEvent);
  }
  return { delivered, misfires };
}

const frames = (count: number, p: number) => Array<number>(count).fill(p);

describe('detector frame rules', () => {
  it.each([
    [
      '8 quiet frames after speech end the utterance, with no lead-in at the start',
      [frames(5, 0.9), frames(8, 0.1)],
      [13],
    ],
    [
      '7 quiet frames inside speech keep one utterance',
      [frames(5, 0.9), frames(7, 0.1), frames(4, 0.9), frames(8, 0.1)],
      [24],
    ],
    [
      '8 quiet frames inside speech split it',
      [frames(5, 0.9), frames(8, 0.1), frames(4, 0.9), frames(8, 0.1)],
      [13, 12],
    ],
    ['three speech frames are enough', [frames(3, 0.5), frames(8, 0.34)], [11]],
    [
      'frames between the thresholds neither end nor count',
      [frames(3, 0.9), frames(20, 0.4), frames(8, 0.1)],
      [31],
    ],
    [
      'only the newest frame before speech is kept as lead-in',
      [frames(10, 0), frames(4, 0.9), frames(8, 0)],
      [13],
    ],
  ])('%s', async (_, script, expected) => {
    expect((await utterances(script.flat())).delivered).toEqual(expected);
  });

  it('drops a cough of two speech frames as a misfire', async () => {
    expect(await utterances([...frames(2, 0.9), ...frames(10, 0.1)])).toEqual({
      delivered: [],
      misfires: 1,
    });
  });
});

describe('voiceAssetPath', () => {
  it.each([
    [null, '/vad/'],
    ['https://cdn.example/vad', 'https://cdn.example/vad/'],
    ['https://cdn.example/vad//', 'https://cdn.example/vad/'],
  ])('%s gives %s', (base, path) => expect(voiceAssetPath(base)).toBe(path));
});
