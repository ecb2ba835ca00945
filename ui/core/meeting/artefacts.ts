// What the transcription service answers for audio with no speech in it. Fed
// near-silence (a breath, a fan, the tail of a cut), it does not answer with
// nothing but with lines it learnt from subtitled videos. They are dropped
// instead of becoming the other side's words:
//
// - an utterance quieter than MIN_SPEECH_RMS is not sent at all: no voice
//   that reached the sound output is that quiet;
// - a line that is one of ALWAYS_ARTEFACTS, or begins with one of
//   ARTEFACT_PREFIXES, is dropped however loud the audio was: nobody says
//   them in a meeting;
// - a line that is one of QUIET_ARTEFACTS ("Thank you.", "Bye.") is dropped
//   only when its audio was quiet (below QUIET_RMS), since people do say them.

/** About −50 dBFS: below any voice played through the sound output. */
export const MIN_SPEECH_RMS = 0.003;
/** About −34 dBFS: soft for speech, usual for a fan or a breath. */
export const QUIET_RMS = 0.02;

const ALWAYS_ARTEFACTS = [
  'thank you for watching',
  'thanks for watching',
  'thank you for watching and see you next time',
  'thank you so much for watching',
  'please subscribe',
  'please subscribe to my channel',
  'like and subscribe',
  'dont forget to like and subscribe',
  'see you in the next video',
];

const ARTEFACT_PREFIXES = [
  'subtitles by',
  'subtitled by',
  'captions by',
  'captioned by',
  'transcribed by',
  'transcription by',
  'translated by',
  'amara org',
];

const QUIET_ARTEFACTS = ['thank you', 'thanks', 'bye', 'bye bye', 'you', 'okay', 'so', 'oh', 'hmm'];

/** Lower case, letters and digits only, words separated by single spaces. */
export function normaliseText(text: string): string {
  return text
    .normalize('NFKD')
    .replace(/\p{M}/gu, '')
    .toLowerCase()
    .replace(/['’]/g, '')
    .replace(/[^\p{L}\p{N}]+/gu, ' ')
    .trim();
}

/** The root mean square of the samples (0 for none). */
export function utteranceEnergy(samples: Float32Array): number {
  if (samples.length === 0) return 0;
  let sum = 0;
  for (const sample of samples) sum += sample * sample;
  return Math.sqrt(sum / samples.length);
}

/** Whether `text`, transcribed from audio of energy `rms`, is an artefact of silence. */
export function isSilenceArtefact(text: string, rms: number): boolean {
  const line = normaliseText(text);
  if (line === '') return true;
  if (ALWAYS_ARTEFACTS.includes(line)) return true;
  if (ARTEFACT_PREFIXES.some((prefix) => line === prefix || line.startsWith(`${prefix} `)))
    return true;
  return rms < QUIET_RMS && QUIET_ARTEFACTS.includes(line);
}
