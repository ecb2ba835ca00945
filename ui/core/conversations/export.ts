import { writeConversationToFile } from '../commands';
import { questionTranscript } from './meetingLines';
import { loadMeeting, type StoredMeeting } from './meetingStore';
import type { Conversation } from './types';

// Conversations are also written as JSON files into the host's "memory"
// folder: one file per export, named after the time of the export. A file
// stands on its own: each question carries the meeting lines it was asked
// with, whether the record holds them or refers to its meeting.

/** "conversation_" + the ISO time with ":" and "." replaced by "-" + ".json". */
export function exportFileName(time: Date = new Date()): string {
  return `conversation_${time.toISOString().replace(/[:.]/g, '-')}.json`;
}

/** Each meeting read once per file, however many questions refer to it. */
function meetingsOnce(load: (id: string) => StoredMeeting | null) {
  const read = new Map<string, StoredMeeting | null>();
  return (id: string) => {
    if (!read.has(id)) read.set(id, load(id));
    return read.get(id)!;
  };
}

/** The file's content: the conversation's fields in their documented order, two-space indent. */
export function conversationToJson(
  conversation: Conversation,
  meetingById: (id: string) => StoredMeeting | null = loadMeeting,
): string {
  const { id, title, messages, createdAt, updatedAt } = conversation;
  const meetings = meetingsOnce(meetingById);
  const ordered = {
    id,
    title,
    messages: messages.map((message) => {
      const { id, role, content, timestamp, attachments } = message;
      const transcript = questionTranscript(message, meetings);
      return {
        id,
        role,
        content,
        timestamp,
        ...(attachments ? { attachments } : {}),
        ...(transcript ? { transcript } : {}),
      };
    }),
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
