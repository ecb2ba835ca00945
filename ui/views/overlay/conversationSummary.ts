import type { ChatMessage } from '../../core/conversations';
import { clipText } from '../../core/text';

/** The current-conversation panel's one-line summary; null without messages. */
export function conversationSummary(messages: ChatMessage[]): string | null {
  if (messages.length === 0) return null;
  const questions = messages.filter((message) => message.role === 'user');
  if (questions.length === 0) return 'Conversation started';
  if (questions.length === 1) return `Single question: ${clipText(questions[0].content, 50)}`;
  const last = questions[questions.length - 1].content;
  return `${questions.length} exchanges about ${clipText(last, 40)}`;
}
