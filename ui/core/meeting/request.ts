import type { TranscriptLine, TranscriptSpeaker } from './transcript';

/** One transcript line as the agent takes it: the local time of day it was spoken. */
export interface RequestTranscriptLine {
  time: string;
  speaker: TranscriptSpeaker;
  text: string;
}

const two = (value: number) => String(value).padStart(2, '0');

/** The local time of day as "HH:MM:SS" (the agent knows nothing of the user's time zone). */
export function clockTime(at: number): string {
  const date = new Date(at);
  return `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
}

/** The lines for a chat request; undefined when there are none, so the field is left out. */
export function requestTranscript(
  lines: readonly TranscriptLine[],
): RequestTranscriptLine[] | undefined {
  if (lines.length === 0) return undefined;
  return lines.map(({ at, speaker, text }) => ({ time: clockTime(at), speaker, text }));
}

/** The transcript as plain text, one "[HH:MM:SS] Speaker: text" line each (for copying). */
export function transcriptText(lines: readonly TranscriptLine[]): string {
  return lines.map((line) => `[${clockTime(line.at)}] ${line.speaker}: ${line.text}`).join('\n');
}
