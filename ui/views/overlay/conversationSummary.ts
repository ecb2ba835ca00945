import type { ChatMessage } from '../../core/conversations';

/** The first `count` characters of `text`, and "..." when it had more. */
function clip(text: string, count: number): string {
  const characters = Array.from(text);
  return characters.length > count ? `${characters.slice(0, count).join('')}...` : text;
}

/** The current-conversation panel's one-line summary; null without messages. */
export function conversationSummary(messages: ChatMessage[]): string | null {
  if (messages.length === 0) return null;
  const questions = messages.filter((message) => message.role === 'user');
  if (questions.length === 0) return 'Conversation started';
  if (questions.length === 1) return `Single question: ${clip(questions[0].content, 50)}`;
  const last = questions[questions.length - 1].content;
  return `${questions.length} exchanges about ${clip(last, 40)}`;
}
