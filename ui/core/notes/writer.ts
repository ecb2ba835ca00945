import { chunkTranscript, type ChunkLine } from './chunks';
import { mergeGroups } from './merge';

// Writing the notes of a whole meeting: each part of the transcript is
// written up on its own, then the parts' notes are merged into one, in the
// meeting's order. Every finished step is kept, so after a failure or a
// cancel the user continues from the step that did not finish instead of
// starting over.

/** One request to the agent: a part of the transcript, or notes to merge. */
export interface NotesStep {
  template: string;
  title: string;
  hints?: string;
  part?: { index: number; count: number; lines: ChunkLine[] };
  partials?: string[];
}

/** Streams one step's text piece by piece; resolves with the whole, rejects with a text for the user. */
export type StreamStep = (
  step: NotesStep,
  onText: (piece: string) => void,
  signal: AbortSignal,
) => Promise<string>;

export type NotesPhase = 'idle' | 'writing' | 'done' | 'failed' | 'cancelled';

export interface NotesState {
  phase: NotesPhase;
  /** What is being done, e.g. "Summarising part 3 of 7…". */
  label: string;
  /** The text of the step under way, or the finished notes. */
  text: string;
  error: string | null;
  /** Parts of the transcript. */
  parts: number;
  /** Parts written up so far. */
  partsDone: number;
}

export interface NotesInput {
  lines: readonly ChunkLine[];
  chunkChars: number;
  /** The template, its placeholders filled. */
  template: string;
  title: string;
  hints?: string;
}

export interface NotesWriter {
  getState(): NotesState;
  subscribe(listener: () => void): () => void;
  /** Starts, or continues after a failure or a cancel; resolves with the notes, or null. */
  run(): Promise<string | null>;
  cancel(): void;
}

export const NOTHING_TO_WRITE = 'The meeting has no transcript to write notes from.';

export function createNotesWriter(input: NotesInput, stream: StreamStep): NotesWriter {
  const chunks = chunkTranscript(input.lines, input.chunkChars);
  const base = {
    template: input.template,
    title: input.title,
    ...(input.hints?.trim() ? { hints: input.hints.trim() } : {}),
  };
  // Finished steps by what they were asked, so that none is asked twice.
  const done = new Map<string, string>();
  let state: NotesState = {
    phase: 'idle',
    label: '',
    text: '',
    error: null,
    parts: chunks.length,
    partsDone: 0,
  };
  const listeners = new Set<() => void>();
  let running: AbortController | null = null;

  const set = (fields: Partial<NotesState>) => {
    state = { ...state, ...fields };
    for (const listener of listeners) listener();
  };

  async function step(key: string, label: string, request: NotesStep, signal: AbortSignal) {
    const known = done.get(key);
    if (known !== undefined) return known;
    set({ label, text: '' });
    let text = '';
    const result = await stream(
      request,
      (piece) => {
        text += piece;
        set({ text });
      },
      signal,
    );
    signal.throwIfAborted();
    done.set(key, result);
    return result;
  }

  async function write(signal: AbortSignal): Promise<string> {
    const count = chunks.length;
    const partials: string[] = [];
    for (const [i, lines] of chunks.entries()) {
      const label = count === 1 ? 'Writing the notes…' : `Summarising part ${i + 1} of ${count}…`;
      const part = { index: i + 1, count, lines };
      partials.push(await step(`part:${i}`, label, { ...base, part }, signal));
      set({ partsDone: i + 1 });
    }
    let notes = partials;
    let round = 0;
    while (notes.length > 1) {
      round++;
      const groups = mergeGroups(notes, input.chunkChars);
      const merged: string[] = [];
      for (const [g, group] of groups.entries()) {
        const label =
          groups.length === 1
            ? `Merging the notes of ${count} parts…`
            : `Merging parts, round ${round}: group ${g + 1} of ${groups.length}…`;
        const key = `merge:${round}:${JSON.stringify(group)}`;
        merged.push(
          group.length === 1
            ? group[0]!
            : await step(key, label, { ...base, partials: group }, signal),
        );
      }
      notes = merged;
    }
    return notes[0]!;
  }

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    async run() {
      if (running) return null;
      if (chunks.length === 0) {
        set({ phase: 'failed', error: NOTHING_TO_WRITE, label: '' });
        return null;
      }
      const controller = new AbortController();
      running = controller;
      set({ phase: 'writing', error: null });
      try {
        const notes = await write(controller.signal);
        set({ phase: 'done', label: '', text: notes });
        return notes;
      } catch (error) {
        if (controller.signal.aborted) set({ phase: 'cancelled', label: '', text: '' });
        else set({ phase: 'failed', error: failureText(error) });
        return null;
      } finally {
        if (running === controller) running = null;
      }
    },
    cancel() {
      running?.abort();
    },
  };
}

function failureText(error: unknown): string {
  if (error instanceof Error && error.message) return error.message;
  return typeof error === 'string' && error ? error : 'Writing the notes failed.';
}
