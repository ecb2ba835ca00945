// Which audio input carries what the computer plays. PulseAudio (and
// PipeWire's PulseAudio service) names the source that records a sink's
// output "Monitor of <sink>"; a remapped copy of one is "Remapped Monitor of
// <sink>". The microphone is never taken: it stays the user's own channel.

export interface AudioInput {
  kind: string;
  label: string;
  deviceId: string;
}

export type MeetingDevice = { deviceId: string; label: string } | { problem: string };

export const NO_MONITOR_PROBLEM =
  'Cannot listen to the meeting: no monitor of the sound output was found (PulseAudio or PipeWire names it "Monitor of …"), so the audio the computer plays cannot be recorded.';

const MONITOR_LABEL = /(^|\s)Monitor of /;

/**
 * The monitor among the inputs: the one labelled `preferredLabel` when given
 * (the default output's), else the first monitor listed.
 */
export function chooseMeetingDevice(
  inputs: readonly AudioInput[],
  preferredLabel: string | null = null,
): MeetingDevice {
  const monitors = inputs.filter(
    (input) => input.kind === 'audioinput' && input.deviceId && MONITOR_LABEL.test(input.label),
  );
  const chosen = monitors.find((input) => input.label === preferredLabel) ?? monitors[0];
  return chosen
    ? { deviceId: chosen.deviceId, label: chosen.label }
    : { problem: NO_MONITOR_PROBLEM };
}

/** Meeting audio as recorded: the device's own signal, without the processing meant for a voice. */
export function meetingConstraints(deviceId: string): MediaStreamConstraints {
  return {
    audio: {
      deviceId: { exact: deviceId },
      channelCount: 1,
      echoCancellation: false,
      autoGainControl: false,
      noiseSuppression: false,
    },
  };
}

export type MediaAccess = Pick<MediaDevices, 'enumerateDevices' | 'getUserMedia'>;

const REFUSED_PROBLEM =
  'Cannot listen to the meeting: access to the audio inputs was refused, so the monitor of the sound output cannot be found.';

/**
 * Asks the host to list the default output's monitor among the inputs (the
 * webview leaves monitors out); answers its label, or null where the host
 * cannot.
 */
export type OpenHostMonitor = () => Promise<string | null>;

/**
 * The audio inputs with their labels. Inputs are listed without labels until
 * the page may record, so a first, immediately released recording asks for
 * that permission when labels are missing.
 */
async function labelledInputs(media: MediaAccess): Promise<AudioInput[] | { problem: string }> {
  const inputs = async () =>
    (await media.enumerateDevices()).filter((device) => device.kind === 'audioinput');
  const listed = await inputs();
  if (!listed.some((input) => input.label === '')) return listed;
  try {
    const stream = await media.getUserMedia({ audio: true });
    stream.getTracks().forEach((track) => track.stop());
  } catch (error) {
    console.warn('[meeting] Audio inputs refused:', error);
    return { problem: REFUSED_PROBLEM };
  }
  return inputs();
}

/**
 * The monitor to record the meeting from: the default output's, as the host
 * adds it, or else a monitor the webview lists itself.
 */
export async function findMeetingDevice(
  media: MediaAccess,
  openHostMonitor: OpenHostMonitor = async () => null,
): Promise<MeetingDevice> {
  const label = await openHostMonitor();
  // The webview learns of a new source from the sound server a moment later.
  for (let attempt = 1; ; attempt++) {
    const listed = await labelledInputs(media);
    if ('problem' in listed) return listed;
    const seen = label === null || listed.some((input) => input.label === label);
    if (seen || attempt === LIST_ATTEMPTS) return chooseMeetingDevice(listed, label);
    await new Promise((resolve) => setTimeout(resolve, LIST_RETRY_MS));
  }
}

const LIST_ATTEMPTS = 10;
const LIST_RETRY_MS = 200;
