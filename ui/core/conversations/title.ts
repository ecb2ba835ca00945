import { clipText } from '../text';

const MAX_TITLE_LENGTH = 50;

/** One line of at most 50 characters from the first question. */
export function generateConversationTitle(text: string): string {
  const title = text.replace(/\n/g, ' ').trim();
  return clipText(title, MAX_TITLE_LENGTH, MAX_TITLE_LENGTH - 3);
}
