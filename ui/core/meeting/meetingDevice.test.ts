import {
  chooseMeetingDevice,
  findMeetingDevice,
  NO_MONITOR_PROBLEM,
  type AudioInput,
} from './meetingDevice';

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

describe('findMeetingDevice', () => {
  const stop = vi.fn();
  const media = (listings: AudioInput[][], refuse = false) => {
    let call = 0;
    return {
      enumerateDevices: vi.fn(
        async () => listings[Math.min(call++, listings.length - 1)] as MediaDeviceInfo[],
      ),
      getUserMedia: vi.fn(async () => {
        if (refuse) throw new DOMException('denied', 'NotAllowedError');
        return { getTracks: () => [{ stop }] } as unknown as MediaStream;
      }),
    };
  };

  it('asks once for permission when the labels are hidden, releases it, then chooses', async () => {
    const given = media([[input('', '')], [input('Headset'), input('Monitor of Speakers', 'm1')]]);
    expect(await findMeetingDevice(given)).toEqual({
      deviceId: 'm1',
      label: 'Monitor of Speakers',
    });
    expect(given.getUserMedia).toHaveBeenCalledTimes(1);
    expect(stop).toHaveBeenCalled();
  });

  it('does not record when the labels are already known', async () => {
    const given = media([[input('Monitor of Speakers', 'm1')]]);
    await findMeetingDevice(given);
    expect(given.getUserMedia).not.toHaveBeenCalled();
  });

  it('explains a refusal', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const result = await findMeetingDevice(media([[input('', '')]], true));
    expect(result).toEqual({ problem: expect.stringContaining('refused') });
  });
});

describe('findMeetingDevice with the host', () => {
  it("asks the host for the default output's monitor when none is listed, and takes that one", async () => {
    const listings = [
      [input('Remapped Monitor of Old'), input('Headset')],
      [input('Remapped Monitor of Old'), input('Headset'), input('Monitor of X (Quenvar)', 'q')],
    ];
    let call = 0;
    const media = {
      enumerateDevices: async () => listings[Math.min(call++, 1)] as MediaDeviceInfo[],
      getUserMedia: vi.fn(),
    };
    const open = vi.fn(async () => 'Monitor of X (Quenvar)');
    // A monitor is listed already: the host is not asked.
    expect(await findMeetingDevice(media, open)).toMatchObject({
      label: 'Remapped Monitor of Old',
    });
    expect(open).not.toHaveBeenCalled();

    call = 0;
    listings[0] = [input('Headset')];
    expect(await findMeetingDevice(media, open)).toEqual({
      deviceId: 'q',
      label: 'Monitor of X (Quenvar)',
    });
  });

  it('waits for the webview to list the source the host added', async () => {
    const listings = [[input('Headset')], [input('Headset')], [input('Monitor of Q', 'q')]];
    let call = 0;
    const media = {
      enumerateDevices: async () => listings[Math.min(call++, 2)] as MediaDeviceInfo[],
      getUserMedia: vi.fn(),
    };
    expect(await findMeetingDevice(media, async () => 'Monitor of Q')).toMatchObject({
      deviceId: 'q',
    });
  });

  it('explains the missing monitor when the host has none either', async () => {
    const media = {
      enumerateDevices: async () => [input('Headset')] as MediaDeviceInfo[],
      getUserMedia: vi.fn(),
    };
    expect(await findMeetingDevice(media, async () => null)).toEqual({
      problem: NO_MONITOR_PROBLEM,
    });
  });
});
