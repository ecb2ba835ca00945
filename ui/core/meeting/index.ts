export {
  createMeetingTranscript,
  type MeetingTranscript,
  type TranscriptLine,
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
