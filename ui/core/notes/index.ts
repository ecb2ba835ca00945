export type { MeetingRecord, MeetingSummary, RecordLine, WrittenNotes } from './types';
export { chunkChars, chunkLine, chunkTranscript, type ChunkLine } from './chunks';
export { mergeGroups } from './merge';
export {
  allTemplates,
  BUILT_IN_TEMPLATES,
  chosenTemplate,
  DEFAULT_TEMPLATE_ID,
  renderTemplate,
  type NotesTemplate,
} from './templates';
export { defaultMeetingTitle, notesDocument, notesFileName } from './document';
export {
  DEFAULT_RETENTION,
  RETENTION_CHOICES,
  retentionOf,
  retentionSteps,
  type Retention,
} from './retention';
export { applyRetention, deleteRecord, listRecords, loadRecord, saveRecord } from './records';
export { createNotesWriter, type NotesState, type NotesWriter, type StreamStep } from './writer';
export { sidecarNotesStream } from './stream';
