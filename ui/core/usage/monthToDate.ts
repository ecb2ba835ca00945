import type { Conversation } from '../conversations/types';
import { answerCost, transcriptionCost } from './cost';
import type { TranscriptionEntry } from './transcriptionLedger';
import type { AnswerUsage, PriceTable } from './types';

// What the user has spent this calendar month (local time), from the stored
// answers and the transcription record. Costs that cannot be known are
// counted, not guessed, so the total says how much it leaves out.

export interface SpendSummary {
  /** Sum of the costs that are known, in US dollars. */
  known: number;
  answers: number;
  /** Answers without usage or without a price for their model. */
  unpricedAnswers: number;
  transcriptionMinutes: number;
  /** Minutes transcribed by a model without a per-minute price. */
  unpricedMinutes: number;
}

export const startOfMonth = (now: number): number => {
  const date = new Date(now);
  return new Date(date.getFullYear(), date.getMonth(), 1).getTime();
};

export function monthToDate(
  conversations: readonly Conversation[],
  transcriptions: readonly TranscriptionEntry[],
  table: PriceTable,
  now: number,
): SpendSummary {
  const since = startOfMonth(now);
  const summary: SpendSummary = {
    known: 0,
    answers: 0,
    unpricedAnswers: 0,
    transcriptionMinutes: 0,
    unpricedMinutes: 0,
  };
  for (const conversation of conversations) {
    for (const message of conversation.messages) {
      if (message.role !== 'assistant' || message.timestamp < since || message.timestamp > now)
        continue;
      summary.answers += 1;
      const cost = answerCost(message.usage, table);
      if (cost === null) summary.unpricedAnswers += 1;
      else summary.known += cost;
    }
  }
  for (const entry of transcriptions) {
    if (entry.at < since || entry.at > now) continue;
    const minutes = entry.seconds / 60;
    summary.transcriptionMinutes += minutes;
    const cost = transcriptionCost(entry.model, entry.seconds, table);
    if (cost === null) summary.unpricedMinutes += minutes;
    else summary.known += cost;
  }
  return summary;
}

/** The known cost of every answer of a conversation; null when any answer's is unknown. */
export function conversationCost(conversation: Conversation, table: PriceTable): number | null {
  let total = 0;
  for (const message of conversation.messages) {
    if (message.role !== 'assistant') continue;
    const cost = answerCost(message.usage, table);
    if (cost === null) return null;
    total += cost;
  }
  return total;
}

/** The usage of the answer shown: the conversation's last answer, when it is that text. */
export function shownAnswerUsage(
  messages: readonly { role: string; content: string; usage?: AnswerUsage }[],
  response: string,
): AnswerUsage | null {
  const last = messages.at(-1);
  return last?.role === 'assistant' && last.content === response ? (last.usage ?? null) : null;
}
