import { getConversation } from '../conversations/history';
import { generateConversationTitle } from '../conversations/title';
import type {
  ChatMessage,
  Conversation,
  MeetingReference,
  MessageAttachment,
} from '../conversations/types';
import type { UsedMeetingLines } from '../meeting/question';
import type { AnswerUsage } from '../usage/types';
import { newConversationId } from './ids';
import type { CompletionState } from './types';

/** The conversation a question was asked in. */
export interface TurnContext {
  conversationId: string | null;
  /** The messages shown when the question was asked. */
  history: ChatMessage[];
  /** Images sent with the question. */
  attachments?: MessageAttachment[];
  /** The meeting's lines sent with the question. */
  meeting?: UsedMeetingLines;
}

/** The context of a question asked now, with the meeting's lines sent with it, if any. */
export function askedNow(
  state: CompletionState,
  meeting: UsedMeetingLines | null = null,
): TurnContext {
  return {
    conversationId: state.currentConversationId,
    history: state.conversationHistory,
    attachments: state.attachedFiles.map(({ name, type, size }) => ({ name, type, size })),
    ...(meeting ? { meeting } : {}),
  };
}

/**
 * The conversation before the question: as stored when it still is (it can
 * hold a turn that finished after the conversation was opened), else as shown.
 */
export function earlierMessages(context: TurnContext): ChatMessage[] {
  const stored = context.conversationId === null ? null : getConversation(context.conversationId);
  return stored ? stored.messages : context.history;
}

/**
 * The conversation after one question and its answer, ready to be stored.
 * It extends the stored conversation as it is now, not the messages shown
 * when the question was asked: those can miss a turn stored meanwhile (an
 * answer that finished after its conversation was opened again). Only a
 * conversation that is no longer stored is rebuilt from the shown messages.
 * The question refers to its meeting lines through `meeting`, once they are
 * stored.
 */
export function buildTurn(
  context: TurnContext,
  question: string,
  answer: string,
  now: number,
  meeting?: MeetingReference,
  usage?: AnswerUsage | null,
): Conversation {
  const id = context.conversationId ?? newConversationId(now);
  const stored = context.conversationId === null ? null : getConversation(id);
  const earlier = stored ? stored.messages : context.history;
  const asked: ChatMessage = {
    id: `msg_${now}_user`,
    role: 'user',
    content: question,
    timestamp: now,
  };
  if (context.attachments?.length) asked.attachments = context.attachments;
  if (meeting) asked.meeting = meeting;
  const answered: ChatMessage = {
    id: `msg_${now}_assistant`,
    role: 'assistant',
    content: answer,
    timestamp: now + 1,
  };
  if (usage) answered.usage = usage;
  const messages: ChatMessage[] = [...earlier, asked, answered];
  return {
    id,
    title: stored && earlier.length > 0 ? stored.title : generateConversationTitle(question),
    messages,
    createdAt: stored?.createdAt ?? now,
    updatedAt: now,
  };
}
