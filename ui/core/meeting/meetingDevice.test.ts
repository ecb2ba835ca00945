import { chooseMeetingDevice, NO_MONITOR_PROBLEM } from './meetingDevice';

const input = (label: string, deviceId = label, kind = 'audioinput') => ({ kind, label, deviceId });

describe('chooseMeetingDevice', () => {
  it('takes a monitor of the output, never the microphone', () => {
    const inputs = [
      input('Built-in Audio Analog Stereo'),
      input('Monitor of Built-in Audio Analog Stereo'),
    ];
    expect(chooseMeetingDevice(inputs)).toEqual({
      deviceId: 'Monitor of Built-in Audio Analog Stereo',
      label: 'Monitor of Built-in Audio Analog Stereo',
    });
  });

  it('prefers the default output when its monitor is named', () => {
    const inputs = [input('Monitor of HDMI'), input('Monitor of Headset')];
    expect(chooseMeetingDevice(inputs, 'Monitor of Headset')).toMatchObject({
      label: 'Monitor of Headset',
    });
    expect(chooseMeetingDevice(inputs, 'Monitor of Gone')).toMatchObject({
      label: 'Monitor of HDMI',
    });
  });

  it.each([
    ['no inputs', []],
    ['only microphones', [input('USB Microphone')]],
    ['labels hidden before permission', [input('', '')]],
    ['a monitor among outputs', [input('Monitor of Speakers', 'x', 'audiooutput')]],
    ['a word that merely contains it', [input('Studio Monitor offline')]],
  ])('explains why it cannot listen with %s', (_case, inputs) => {
    expect(chooseMeetingDevice(inputs)).toEqual({ problem: NO_MONITOR_PROBLEM });
  });
});
