export {
  createMeetingTranscript,
  newMeetingId,
  type MeetingLine,
  type MeetingTranscript,
  type TranscriptLine,
  type TranscriptSnapshot,
  type TranscriptSpeaker,
} from './transcript';
export {
  DEFAULT_TRANSCRIPT_BUDGET,
  latestWithinBudget,
  transcriptBudget,
  type TranscriptBudget,
} from './budget';
export {
  clockTime,
  requestTranscript,
  transcriptText,
  type RequestTranscriptLine,
} from './request';
export {
  transcriptForQuestion,
  type AttachedTranscript,
  type QuestionTranscript,
  type UsedMeetingLines,
} from './question';
export {
  createTranscriptAttachment,
  type AttachmentState,
  type TranscriptAttachment,
} from './attachment';
