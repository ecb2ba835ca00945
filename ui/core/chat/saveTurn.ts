import { linkEnabledFilesToConversation } from '../commands';
import { exportConversationToFile } from '../conversations/export';
import { storeConversation } from '../conversations/history';
import { idRuns } from '../conversations/meetingLines';
import { storeMeetingLines } from '../conversations/meetingStore';
import type { SaveOutcome } from '../conversations/saveOutcome';
import type { Conversation, MeetingReference } from '../conversations/types';
import type { UsedMeetingLines } from '../meeting/question';
import type { AnswerUsage } from '../usage/types';
import { buildTurn, type TurnContext } from './turn';
import type { CompletionState } from './types';

// Storing an answer: the meeting lines its question used go into their
// meeting's record, the question refers to them, the conversation is stored
// and exported, and the files in use are linked to it. A save that fails is
// told to the user with the answer.

export interface SavedTurn {
  conversation: Conversation;
  /** What was not kept, for the answer panel; null when everything was stored. */
  problem: string | null;
}

const ROOM = "Quenvar's storage is full. Delete conversations you no longer need to make room.";

function reason(outcome: Extract<SaveOutcome, { saved: false }>): string {
  if (outcome.full) return ROOM;
  const { error } = outcome;
  const detail = error instanceof Error && error.message ? error.message : String(error);
  return `it could not be written (${detail}).`;
}

const answerNotSaved = (outcome: Extract<SaveOutcome, { saved: false }>) =>
  `This answer was not saved to your history: ${reason(outcome)}`;

const meetingLinesNotSaved = (outcome: Extract<SaveOutcome, { saved: false }>) =>
  `This answer was saved without the meeting transcript it used: ${reason(outcome)}`;

const referTo = (used: UsedMeetingLines): MeetingReference => ({
  id: used.meetingId,
  lines: idRuns(used.lines.map((line) => line.id)),
  ...(used.clip !== undefined ? { clip: used.clip } : {}),
});

export function saveTurn(
  asked: TurnContext,
  question: string,
  answer: string,
  now: number,
  usage: AnswerUsage | null = null,
): SavedTurn {
  let problem: string | null = null;
  let meeting: MeetingReference | undefined;
  if (asked.meeting) {
    const stored = storeMeetingLines(asked.meeting.meetingId, asked.meeting.lines);
    if (stored.saved) meeting = referTo(asked.meeting);
    else problem = meetingLinesNotSaved(stored);
  }
  const conversation = buildTurn(asked, question, answer, now, meeting, usage);
  const stored = storeConversation(conversation);
  // A meeting record that no stored conversation came to refer to goes at
  // the next save of the history that takes.
  if (!stored.saved) problem = answerNotSaved(stored);
  // The file is written even when storage is full: the answer is kept there.
  void exportConversationToFile(conversation);
  linkEnabledFilesToConversation(conversation.id).catch((error: unknown) =>
    console.error('Failed to link files to conversation:', error),
  );
  return { conversation, problem };
}

/**
 * What the panel shows once `saved` is stored. A panel that moved on to
 * another conversation keeps what it shows, unless it opened this same
 * conversation again: then it shows the turn.
 */
export function shownAfterSaving(
  state: CompletionState,
  { conversation, problem }: SavedTurn,
  stillAsked: boolean,
): Partial<CompletionState> {
  // Told even when the panel moved on: the user would not learn it otherwise.
  const told = problem ? { error: problem } : {};
  if (stillAsked) {
    return {
      currentConversationId: conversation.id,
      conversationHistory: conversation.messages,
      input: '',
      attachedFiles: [],
      ...told,
    };
  }
  if (state.currentConversationId === conversation.id) {
    return { conversationHistory: conversation.messages, ...told };
  }
  return told;
}
