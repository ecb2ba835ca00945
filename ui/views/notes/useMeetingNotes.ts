import { useCallback, useEffect, useRef, useState, useSyncExternalStore } from 'react';

import { buildChatRequest } from '../../core/chat/chatRequest';
import { exportMeetingNotes } from '../../core/commands';
import type { MeetingTranscript } from '../../core/meeting/transcript';
import {
  applyRetention,
  chosenTemplate,
  chunkChars,
  chunkLine,
  createNotesWriter,
  defaultMeetingTitle,
  loadRecord,
  notesDocument,
  notesFileName,
  renderTemplate,
  saveRecord,
  sidecarNotesStream,
  allTemplates,
  type MeetingRecord,
  type NotesState,
  type NotesWriter,
} from '../../core/notes';
import { getSettings } from '../../core/settings/store';

// The meeting after listening: its record kept in the data folder, the notes
// written from its whole transcript into a panel the user edits, and the
// means to copy, export and follow up on them.

const IDLE: NotesState = {
  phase: 'idle',
  label: '',
  text: '',
  error: null,
  parts: 0,
  partsDone: 0,
};
const idleWriter = { subscribe: () => () => {}, getState: () => IDLE };
/** Edits are saved this long after the last keystroke. */
const EDIT_SAVE_MS = 600;

export interface MeetingNotesOptions {
  transcript: MeetingTranscript;
  listening: boolean;
  /** The conversation the overlay shows: the meeting is kept with it. */
  conversationId: string | null;
  /** Asks the assistant a question in the overlay (the follow-up e-mail). */
  ask: (question: string) => void;
}

const failure = (error: unknown) =>
  error instanceof Error && error.message ? error.message : String(error);

/** The record of the meeting heard so far, joined to what is stored of it already. */
function recordFromTranscript(
  transcript: MeetingTranscript,
  stored: MeetingRecord | null,
  conversationId: string | null,
  userNotes: string,
  now: number,
): MeetingRecord | null {
  const snapshot = transcript.snapshot();
  if (!snapshot) return null;
  const known = new Map((stored?.lines ?? []).map((line) => [line.id, line]));
  for (const { id, at, speaker, text } of snapshot.lines) known.set(id, { id, at, speaker, text });
  const lines = [...known.values()].sort((a, b) => a.at - b.at || a.id - b.id);
  const startedAt = stored?.startedAt ?? lines[0]?.at ?? now;
  return {
    id: snapshot.meetingId,
    title: stored?.title ?? defaultMeetingTitle(startedAt),
    startedAt,
    endedAt: Math.max(now, lines.at(-1)?.at ?? now),
    conversationId: stored?.conversationId ?? conversationId,
    lines,
    userNotes: userNotes || stored?.userNotes || '',
    notes: stored?.notes ?? null,
  };
}

export function useMeetingNotes({
  transcript,
  listening,
  conversationId,
  ask,
}: MeetingNotesOptions) {
  const [record, setRecordState] = useState<MeetingRecord | null>(null);
  const [writer, setWriter] = useState<NotesWriter | null>(null);
  const [open, setOpen] = useState(false);
  const [userNotes, setUserNotes] = useState('');
  const [notice, setNotice] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const state = useSyncExternalStore(
    (writer ?? idleWriter).subscribe,
    (writer ?? idleWriter).getState,
  );
  // Read by the callbacks, which outlive the render that made them.
  const recordRef = useRef<MeetingRecord | null>(null);
  const setRecord = useCallback((next: MeetingRecord | null) => {
    recordRef.current = next;
    setRecordState(next);
  }, []);
  const conversationRef = useRef(conversationId);
  useEffect(() => {
    conversationRef.current = conversationId;
  }, [conversationId]);
  const editTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => void applyRetention(), []);

  const persist = useCallback(
    (next: MeetingRecord) => {
      setRecord(next);
      saveRecord(next).then(
        () => setProblem(null),
        (error: unknown) => {
          console.error('[meeting] Could not save the meeting:', error);
          setProblem(`The meeting could not be saved: ${failure(error)}`);
        },
      );
    },
    [setRecord],
  );

  const write = useCallback(
    async (base: MeetingRecord, templateId?: string) => {
      const settings = getSettings();
      const template =
        allTemplates(settings).find((t) => t.id === templateId) ?? chosenTemplate(settings);
      const model = buildChatRequest('-', settings, undefined).model;
      const next = createNotesWriter(
        {
          lines: base.lines.map(chunkLine),
          chunkChars: chunkChars(model, settings?.meetingNotesChunkChars),
          template: renderTemplate(template.body, { title: base.title, date: base.startedAt }),
          title: base.title,
          hints: base.userNotes,
        },
        sidecarNotesStream(),
      );
      setWriter(next);
      setNotice(null);
      const markdown = await next.run();
      if (markdown === null) return;
      const current = recordRef.current?.id === base.id ? recordRef.current : base;
      persist({ ...current, notes: { markdown, templateId: template.id, writtenAt: Date.now() } });
    },
    [persist],
  );

  /** Continues the writing that failed or was cancelled, from the step that did not finish. */
  const resume = useCallback(() => {
    const current = recordRef.current;
    if (!writer || !current) return;
    void writer.run().then((markdown) => {
      if (markdown === null) return;
      const latest = recordRef.current?.id === current.id ? recordRef.current : current;
      persist({
        ...latest,
        notes: {
          markdown,
          templateId: latest.notes?.templateId ?? chosenTemplate(getSettings()).id,
          writtenAt: Date.now(),
        },
      });
    });
  }, [writer, persist]);

  /** Stores the meeting heard so far and writes its notes. */
  const writeFromTranscript = useCallback(async () => {
    const snapshot = transcript.snapshot();
    if (!snapshot) return;
    // Notes under way, or written from all that was heard: shown, not written again.
    const current = recordRef.current?.id === snapshot.meetingId ? recordRef.current : null;
    const writing = writer?.getState().phase === 'writing';
    if (current && (writing || (current.notes && current.lines.length >= snapshot.lines.length))) {
      setOpen(true);
      return;
    }
    writer?.cancel();
    let stored: MeetingRecord | null = null;
    try {
      stored = await loadRecord(snapshot.meetingId);
    } catch (error) {
      console.warn('[meeting] Could not read the stored meeting:', error);
    }
    const next = recordFromTranscript(
      transcript,
      stored,
      conversationRef.current,
      userNotes,
      Date.now(),
    );
    if (!next) return;
    persist(next);
    setOpen(true);
    await write(next);
  }, [transcript, userNotes, writer, persist, write]);

  // Listening stopped on a meeting with words in it: its notes are written.
  const wasListening = useRef(listening);
  useEffect(() => {
    const stopped = wasListening.current && !listening;
    wasListening.current = listening;
    if (stopped && transcript.snapshot()) void writeFromTranscript();
  }, [listening, transcript, writeFromTranscript]);

  // What is heard after a clear is another meeting, with notes of its own.
  useEffect(
    () =>
      transcript.subscribe(() => {
        if (transcript.getLines().length === 0) setUserNotes('');
      }),
    [transcript],
  );

  /** Opens a stored meeting (from the history). */
  const openMeeting = useCallback(
    async (id: string) => {
      try {
        const stored = await loadRecord(id);
        if (!stored) return;
        writer?.cancel();
        setWriter(null);
        setNotice(null);
        setRecord(stored);
        setOpen(true);
      } catch (error) {
        console.error('[meeting] Could not open the meeting:', error);
      }
    },
    [writer, setRecord],
  );

  const editNotes = useCallback(
    (markdown: string) => {
      const current = recordRef.current;
      if (!current) return;
      const next: MeetingRecord = {
        ...current,
        notes: {
          markdown,
          templateId: current.notes?.templateId ?? chosenTemplate(getSettings()).id,
          writtenAt: current.notes?.writtenAt ?? Date.now(),
        },
      };
      setRecord(next);
      if (editTimer.current) clearTimeout(editTimer.current);
      editTimer.current = setTimeout(() => persist(recordRef.current ?? next), EDIT_SAVE_MS);
    },
    [persist, setRecord],
  );

  const rename = useCallback(
    (title: string) => {
      const current = recordRef.current;
      if (!current || !title.trim()) return;
      persist({ ...current, title: title.trim() });
    },
    [persist],
  );

  const exportNotes = useCallback(async () => {
    const current = recordRef.current;
    if (!current?.notes) return;
    try {
      const folder = getSettings()?.meetingNotesFolder?.trim() || undefined;
      const path = await exportMeetingNotes(
        notesDocument(current, current.notes.markdown),
        notesFileName(current),
        folder,
      );
      setNotice(`Exported to ${path}`);
    } catch (error) {
      console.error('[meeting] Export failed:', error);
      setNotice(null);
      setProblem(failure(error));
    }
  }, []);

  const draftEmail = useCallback(() => {
    const current = recordRef.current;
    if (!current?.notes) return;
    setOpen(false);
    ask(
      `Draft a follow-up e-mail to the participants of the meeting "${current.title}" with the gmail_draft tool, as a draft only (do not send it), summarising the notes below: the decisions, the action items with their owners and dates, and the open questions.\n\n${current.notes.markdown}`,
    );
  }, [ask]);

  useEffect(
    () => () => {
      if (editTimer.current) clearTimeout(editTimer.current);
    },
    [],
  );

  return {
    record,
    state,
    open,
    setOpen,
    userNotes,
    setUserNotes,
    notice,
    problem,
    writeFromTranscript,
    rewrite: (templateId: string) => record && void write(record, templateId),
    resume,
    cancel: () => writer?.cancel(),
    openMeeting,
    editNotes,
    rename,
    exportNotes,
    draftEmail,
  };
}

export type MeetingNotes = ReturnType<typeof useMeetingNotes>;
