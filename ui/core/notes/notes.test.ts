import { longMeeting, PLANTED_DECISION } from '../../../testing/fixtures/meeting.js';
import { chunkChars, chunkLine, chunkTranscript, lineSize, type ChunkLine } from './chunks';
import { notesDocument, notesFileName } from './document';
import { mergeGroups } from './merge';
import { retentionSteps } from './retention';
import { allTemplates, chosenTemplate, renderTemplate } from './templates';
import type { MeetingSummary } from './types';
import { createNotesWriter, type NotesStep, type StreamStep } from './writer';

const line = (text: string, speaker = 'Them'): ChunkLine => ({ time: '10:00:00', speaker, text });
const words = (chunks: ChunkLine[][]) =>
  chunks
    .flat()
    .map((l) => l.text)
    .join(' ')
    .split(/\s+/);

describe('cutting the transcript into parts', () => {
  it('cuts at line boundaries, never over the limit, losing nothing of a 90-minute meeting', () => {
    const lines = longMeeting().map(chunkLine);
    const max = 12_000;
    const chunks = chunkTranscript(lines, max);
    expect(chunks.length).toBeGreaterThanOrEqual(4);
    for (const chunk of chunks) {
      expect(chunk.reduce((sum, l) => sum + lineSize(l), 0)).toBeLessThanOrEqual(max);
    }
    // Every line whole, once, in order.
    expect(chunks.flat()).toEqual(lines);
    const middle = chunks.findIndex((c) => c.some((l) => l.text === PLANTED_DECISION));
    expect(middle).toBeGreaterThan(0);
    expect(middle).toBeLessThan(chunks.length - 1);
  });

  it('cuts only a line longer than a whole part, at spaces, keeping its speaker', () => {
    const long = line(Array.from({ length: 60 }, (_, i) => `word${i}`).join(' '), 'Speaker 2');
    const chunks = chunkTranscript([line('before'), long, line('after')], 120);
    for (const chunk of chunks) {
      expect(chunk.reduce((sum, l) => sum + lineSize(l), 0)).toBeLessThanOrEqual(120);
    }
    expect(words(chunks)).toEqual(['before', ...long.text.split(' '), 'after']);
    expect(
      new Set(
        chunks
          .flat()
          .slice(1, -1)
          .map((l) => l.speaker),
      ),
    ).toEqual(new Set(['Speaker 2']));
  });

  it('skips empty lines and gives no parts for an empty meeting', () => {
    expect(chunkTranscript([line('')], 100)).toEqual([]);
    expect(chunkTranscript([line(''), line('x')], 100)).toEqual([[line('x')]]);
  });

  it.each([
    ['a large context is capped', 'gpt-4o', undefined, 24_000],
    ['a small context keeps half for the prompt and answer', 'gpt-4', undefined, 12_000],
    ['an unknown model is taken to be small', 'llama3:8b', undefined, 12_000],
    ['a setting overrides', 'gpt-4o', 5000, 5000],
    ['a setting too small is raised', 'gpt-4o', 10, 1000],
    ['an unusable setting is ignored', 'claude-3-5-sonnet', 'big', 24_000],
  ])('the part size: %s', (_case, model, override, expected) => {
    expect(chunkChars(model, override)).toBe(expected);
  });
});

describe('merging the parts', () => {
  it('groups neighbours in order, at least two a group, so every round shrinks', () => {
    const notes = ['aaaa', 'bbbb', 'cccc', 'dddd', 'eeee'];
    expect(mergeGroups(notes, 100)).toEqual([notes]);
    expect(mergeGroups(notes, 8)).toEqual([
      ['aaaa', 'bbbb'],
      ['cccc', 'dddd', 'eeee'],
    ]);
    expect(mergeGroups(['long one', 'x'], 1)).toEqual([['long one', 'x']]);
  });
});

describe('templates', () => {
  it("fills the meeting's title and date, leaving other braces alone", () => {
    const date = new Date(2026, 2, 14, 9, 30).getTime();
    expect(renderTemplate('# {{title}} on {{ date }} {{owner}}', { title: 'Sync', date })).toBe(
      '# Sync on 2026-03-14 {{owner}}',
    );
  });

  it("offers the built-ins and the user's own, and falls back to the default", () => {
    const own = { id: 'mine', name: 'Standup', body: '## Yesterday\n## Today' };
    const settings = { meetingNotesTemplates: [own, { id: 'x', name: 'Empty', body: ' ' }] };
    expect(allTemplates(settings).map((t) => t.name)).toEqual([
      'Meeting',
      '1:1',
      'Interview',
      'Standup',
    ]);
    expect(chosenTemplate({ ...settings, meetingNotesTemplate: 'mine' }).body).toBe(own.body);
    expect(chosenTemplate({ ...settings, meetingNotesTemplate: 'gone' }).id).toBe('default');
    const body = chosenTemplate(null).body;
    for (const section of [
      '## Summary',
      '## Decisions',
      '## Action items',
      '- [ ]',
      '## Open questions',
    ]) {
      expect(body).toContain(section);
    }
  });

  it('names the export file by date and a safe title, and heads the document', () => {
    const startedAt = new Date(2026, 2, 14, 9, 30).getTime();
    const record = { title: 'Q1 / budget: "final"?', startedAt, endedAt: startedAt + 45 * 60_000 };
    expect(notesFileName(record)).toBe('2026-03-14 Q1 budget final.md');
    expect(notesFileName({ ...record, title: '../..' })).toBe('2026-03-14 Meeting notes.md');
    expect(notesDocument(record, '## Summary\nOK\n')).toBe(
      `# ${record.title}\n\n_2026-03-14, 09:30–10:15_\n\n## Summary\nOK\n`,
    );
  });
});

describe('retention', () => {
  const DAY = 24 * 60 * 60_000;
  const now = 100 * DAY;
  const meeting = (id: string, fields: Partial<MeetingSummary>): MeetingSummary => ({
    id,
    title: id,
    startedAt: now - DAY,
    endedAt: now - DAY,
    conversationId: null,
    userNotes: '',
    notes: null,
    lineCount: 10,
    ...fields,
  });
  const notes = { markdown: 'x', templateId: 'default', writtenAt: now };
  const meetings = [
    meeting('recent', {}),
    meeting('old-with-notes', { endedAt: now - 31 * DAY, notes }),
    meeting('old-bare', { endedAt: now - 31 * DAY }),
    meeting('old-in-conversation', { endedAt: now - 40 * DAY, conversationId: 'conv_1' }),
    meeting('old-already-removed', { endedAt: now - 40 * DAY, notes, lineCount: 0 }),
    meeting('recent-with-notes', { notes }),
  ];

  it.each([
    [
      'days30',
      [
        { id: 'old-with-notes', action: 'removeTranscript' },
        { id: 'old-bare', action: 'delete' },
        { id: 'old-in-conversation', action: 'removeTranscript' },
      ],
    ],
    [
      'afterNotes',
      [
        { id: 'old-with-notes', action: 'removeTranscript' },
        { id: 'recent-with-notes', action: 'removeTranscript' },
      ],
    ],
    ['forever', []],
  ] as const)('%s', (retention, steps) => {
    expect(retentionSteps(meetings, retention, now)).toEqual(steps);
  });
});

describe('writing the notes', () => {
  const lines = longMeeting({ minutes: 30 }).map(chunkLine);
  const input = { lines, chunkChars: 3000, template: '## Summary', title: 'Sync' };
  const partCount = chunkTranscript(lines, 3000).length;

  /** A stream that answers each part with its number and a merge with its parts joined. */
  function fakeStream(fail?: (step: NotesStep, call: number) => boolean) {
    const calls: NotesStep[] = [];
    const stream: StreamStep = async (step, onText) => {
      calls.push(step);
      if (fail?.(step, calls.length)) throw new Error('Provider refused');
      const text = step.part
        ? `part ${step.part.index}${step.part.lines.some((l) => l.text === PLANTED_DECISION) ? ' DECISION' : ''}`
        : `[${step.partials!.join(' | ')}]`;
      onText(text.slice(0, 3));
      onText(text.slice(3));
      return text;
    };
    return { stream, calls };
  }

  it('writes up every part in order, then merges, keeping the middle', async () => {
    const { stream, calls } = fakeStream();
    const writer = createNotesWriter({ ...input, chunkChars: 3000 }, stream);
    const labels: string[] = [];
    writer.subscribe(() => labels.push(writer.getState().label));
    const notes = await writer.run();
    expect(partCount).toBeGreaterThan(3);
    expect(calls.filter((c) => c.part).map((c) => c.part!.index)).toEqual(
      Array.from({ length: partCount }, (_, i) => i + 1),
    );
    expect(notes).toContain('DECISION');
    expect(notes!.indexOf('part 1')).toBeLessThan(notes!.indexOf(`part ${partCount}`));
    expect(labels).toContain(`Summarising part 3 of ${partCount}…`);
    expect(writer.getState()).toMatchObject({ phase: 'done', text: notes, partsDone: partCount });
  });

  it('continues after a failed part without asking the finished ones again', async () => {
    const { stream, calls } = fakeStream((step, call) => step.part?.index === 2 && call === 2);
    const writer = createNotesWriter(input, stream);
    expect(await writer.run()).toBeNull();
    expect(writer.getState()).toMatchObject({
      phase: 'failed',
      error: 'Provider refused',
      partsDone: 1,
    });
    expect(await writer.run()).not.toBeNull();
    const parts = calls.filter((c) => c.part).map((c) => c.part!.index);
    expect(parts.filter((i) => i === 1)).toHaveLength(1);
    expect(parts.filter((i) => i === 2)).toHaveLength(2);
  });

  it('stops on cancel, keeping what was finished', async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const { stream: fast, calls } = fakeStream();
    const stream: StreamStep = async (step, onText, signal) => {
      if (step.part?.index === 2 && calls.length === 1) {
        calls.push(step);
        await held;
        signal.throwIfAborted();
      }
      return fast(step, onText, signal);
    };
    const writer = createNotesWriter(input, stream);
    const running = writer.run();
    await vi.waitFor(() => expect(calls).toHaveLength(2));
    writer.cancel();
    release();
    expect(await running).toBeNull();
    expect(writer.getState().phase).toBe('cancelled');
    expect(await writer.run()).toContain('part 1');
    expect(calls.filter((c) => c.part?.index === 1)).toHaveLength(1);
  });

  it('says so when there is nothing to write from, and asks nothing', async () => {
    const { stream, calls } = fakeStream();
    const writer = createNotesWriter({ ...input, lines: [] }, stream);
    expect(await writer.run()).toBeNull();
    expect(writer.getState().error).toMatch(/no transcript/);
    expect(calls).toHaveLength(0);
  });
});
