import { getConversation } from '../conversations/history';
import { generateConversationTitle } from '../conversations/title';
import type { ChatMessage, Conversation } from '../conversations/types';
import { newConversationId } from './ids';

/** The conversation a question was asked in. */
export interface TurnContext {
  conversationId: string | null;
  history: ChatMessage[];
}

/** The conversation after one question and its answer, ready to be stored. */
export function buildTurn(
  context: TurnContext,
  question: string,
  answer: string,
  now: number,
): Conversation {
  const id = context.conversationId ?? newConversationId(now);
  const stored = context.conversationId === null ? null : getConversation(id);
  const messages: ChatMessage[] = [
    ...context.history,
    { id: `msg_${now}_user`, role: 'user', content: question, timestamp: now },
    { id: `msg_${now}_assistant`, role: 'assistant', content: answer, timestamp: now + 1 },
  ];
  return {
    id,
    title:
      (context.history.length > 0 ? stored?.title : undefined) ??
      generateConversationTitle(question),
    messages,
    createdAt: stored?.createdAt ?? now,
    updatedAt: now,
  };
}
