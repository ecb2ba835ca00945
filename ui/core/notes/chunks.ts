import { clockTime } from '../meeting/request';
import type { RecordLine } from './types';

// A long meeting is written up part by part: the transcript is cut into
// chunks that fit the model's context, each at line boundaries, and nothing
// is left out. Only a single line longer than a whole chunk is cut, at a
// word, into pieces that keep its time and speaker.

/** One transcript line as the agent takes it. */
export interface ChunkLine {
  time: string;
  speaker: string;
  text: string;
}

/** The characters a line takes in the prompt: "[HH:MM:SS] Speaker: text" and its line feed. */
export const lineSize = (line: ChunkLine) =>
  line.time.length + line.speaker.length + line.text.length + 6;

/** Characters per token, counted low so that a chunk never overflows. */
const CHARS_PER_TOKEN = 3;
/** Of the context, the part the transcript may take: the rest is the prompt and the answer. */
const TRANSCRIPT_SHARE = 0.5;
/** Even a large context gets parts this size at most: a model keeps details of a shorter text. */
export const MAX_CHUNK_CHARS = 24_000;
/** Below this a part would hold too little to write up. */
export const MIN_CHUNK_CHARS = 1_000;

const CONTEXT_TOKENS: [RegExp, number][] = [
  [/gemini|gpt-4\.1/i, 1_000_000],
  [/claude/i, 200_000],
  [/gpt-4o|gpt-5|o1|o3|o4|grok|gpt-4-turbo/i, 128_000],
  [/gpt-4/i, 8_000],
  [/gpt-3\.5/i, 16_000],
];
/** An unknown (often local) model is taken to have a small context. */
const UNKNOWN_CONTEXT_TOKENS = 8_000;

/** How many characters of transcript one request may carry for `model`. */
export function chunkChars(model: string, override?: unknown): number {
  if (typeof override === 'number' && Number.isFinite(override) && override > 0) {
    return Math.max(MIN_CHUNK_CHARS, Math.floor(override));
  }
  const tokens =
    CONTEXT_TOKENS.find(([pattern]) => pattern.test(model))?.[1] ?? UNKNOWN_CONTEXT_TOKENS;
  return Math.min(MAX_CHUNK_CHARS, Math.floor(tokens * CHARS_PER_TOKEN * TRANSCRIPT_SHARE));
}

export function chunkLine(line: Pick<RecordLine, 'at' | 'speaker' | 'text'>): ChunkLine {
  return {
    time: clockTime(line.at),
    speaker: line.speaker,
    text: line.text.replace(/\s+/g, ' ').trim(),
  };
}

/** Cuts a line too long for any chunk into pieces that each fit, at spaces where it can. */
function pieces(line: ChunkLine, max: number): ChunkLine[] {
  const room = Math.max(1, max - lineSize({ ...line, text: '' }));
  const out: ChunkLine[] = [];
  let rest = line.text;
  while (rest.length > room) {
    let cut = rest.lastIndexOf(' ', room);
    if (cut <= 0) cut = room;
    // Never half a surrogate pair.
    const code = rest.charCodeAt(cut - 1);
    if (code >= 0xd800 && code <= 0xdbff) cut--;
    out.push({ ...line, text: rest.slice(0, cut).trimEnd() });
    rest = rest.slice(cut).trimStart();
  }
  if (rest) out.push({ ...line, text: rest });
  return out;
}

/**
 * The lines in chunks of at most `max` characters each (as `lineSize`
 * counts), in order; every line's words are in exactly one chunk, or spread
 * over consecutive ones when the line alone is longer than `max`.
 */
export function chunkTranscript(lines: readonly ChunkLine[], max: number): ChunkLine[][] {
  const chunks: ChunkLine[][] = [];
  let current: ChunkLine[] = [];
  let used = 0;
  const flush = () => {
    if (current.length > 0) chunks.push(current);
    current = [];
    used = 0;
  };
  for (const line of lines) {
    if (line.text === '') continue;
    for (const piece of lineSize(line) > max ? pieces(line, max) : [line]) {
      const size = lineSize(piece);
      if (used + size > max) flush();
      current.push(piece);
      used += size;
    }
  }
  flush();
  return chunks;
}
