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

  it('does not record when the labels are already known, or when there is no input at all', async () => {
    for (const listed of [[input('Monitor of Speakers', 'm1')], []]) {
      const given = media([listed]);
      await findMeetingDevice(given);
      expect(given.getUserMedia).not.toHaveBeenCalled();
    }
  });

  it('explains a refusal', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const result = await findMeetingDevice(media([[input('', '')]], true));
    expect(result).toEqual({ problem: expect.stringContaining('refused') });
  });
});

describe('findMeetingDevice with the host', () => {
  const listing = (listings: AudioInput[][]) => {
    let call = 0;
    return {
      enumerateDevices: async () =>
        listings[Math.min(call++, listings.length - 1)] as MediaDeviceInfo[],
      getUserMedia: vi.fn(),
    };
  };

  it("takes the default output's monitor the host adds over any other listed", async () => {
    const media = listing([
      [input('Remapped Monitor of Room'), input('Monitor of X (Quenvar)', 'q')],
    ]);
    expect(await findMeetingDevice(media, async () => 'Monitor of X (Quenvar)')).toEqual({
      deviceId: 'q',
      label: 'Monitor of X (Quenvar)',
    });
  });

  it('waits for the webview to list the source the host added', async () => {
    const media = listing([[input('Headset')], [input('Headset')], [input('Monitor of Q', 'q')]]);
    expect(await findMeetingDevice(media, async () => 'Monitor of Q')).toMatchObject({
      deviceId: 'q',
    });
  });

  it('explains the missing monitor when the host has none either', async () => {
    const media = listing([[input('Headset')]]);
    expect(await findMeetingDevice(media, async () => null)).toEqual({
      problem: NO_MONITOR_PROBLEM,
    });
  });
});
