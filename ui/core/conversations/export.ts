import { writeConversationToFile } from '../commands';
import type { Conversation } from './types';

// Conversations are also written as JSON files into the host's "memory"
// folder: one file per export, named after the time of the export.

/** "conversation_" + the ISO time with ":" and "." replaced by "-" + ".json". */
export function exportFileName(time: Date = new Date()): string {
  return `conversation_${time.toISOString().replace(/[:.]/g, '-')}.json`;
}

/** The file's content: the conversation's fields in their documented order, two-space indent. */
export function conversationToJson(conversation: Conversation): string {
  const { id, title, messages, createdAt, updatedAt } = conversation;
  const ordered = {
    id,
    title,
    messages: messages.map(({ id, role, content, timestamp, attachments, transcript }) => ({
      id,
      role,
      content,
      timestamp,
      ...(attachments ? { attachments } : {}),
      ...(transcript ? { transcript } : {}),
    })),
    createdAt,
    updatedAt,
  };
  return JSON.stringify(ordered, null, 2);
}

/** Asks the host to write the conversation to a new file. Failures are logged, never thrown. */
export async function exportConversationToFile(conversation: Conversation): Promise<void> {
  try {
    const filename = exportFileName();
    const conversationData = conversationToJson(conversation);
    await writeConversationToFile(conversationData, filename);
    console.log('Conversation exported to memory folder: ' + filename);
  } catch (error) {
    console.error('Failed to export conversation to file:', error);
  }
}
