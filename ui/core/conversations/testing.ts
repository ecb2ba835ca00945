import type { Conversation } from './types';

/** A stored conversation with one question and answer, for tests. */
export function sampleConversation(id: string, createdAt = 1000): Conversation {
  return {
    id,
    title: `Title ${id}`,
    messages: [
      { id: `msg_${createdAt}_user`, role: 'user', content: 'Q', timestamp: createdAt },
      {
        id: `msg_${createdAt}_assistant`,
        role: 'assistant',
        content: 'A',
        timestamp: createdAt + 1,
      },
    ],
    createdAt,
    updatedAt: createdAt,
  };
}
