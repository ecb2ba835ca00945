import { randomUUID } from 'node:crypto';
import { wrapLanguageModel, type LanguageModelMiddleware } from 'ai';
import type { ProviderModel } from '../providers/model-factory.js';

/**
 * The model, with each tool call it makes given an id of the sidecar's own.
 * Approvals, results and the client's rows are matched by call id, and a
 * provider's ids are not always unique: self-hosted OpenAI-compatible servers
 * may start every reply at the same id, or give every call one id. When the
 * conversation goes back to the provider it sees its own ids again, so
 * nothing changes on the wire. Wrap once per answer: the ids it hands out
 * are remembered until the wrapped model is dropped.
 */
export function withOwnCallIds(model: ProviderModel): ProviderModel {
  const providerIds = new Map<string, string>();
  // Calls whose input is still arriving, by the provider's id.
  const streaming = new Map<string, string>();
  // The call a provider-executed result or approval request refers to.
  const latest = new Map<string, string>();

  const newId = (providerId: string) => {
    const id = randomUUID();
    providerIds.set(id, providerId);
    return id;
  };
  const providerId = (id: string) => providerIds.get(id) ?? id;

  const middleware: LanguageModelMiddleware = {
    specificationVersion: 'v3',
    transformParams: async ({ params }) => ({
      ...params,
      prompt: params.prompt.map((message) => {
        if (message.role !== 'assistant' && message.role !== 'tool') return message;
        const content = message.content.map((part) =>
          'toolCallId' in part ? { ...part, toolCallId: providerId(part.toolCallId) } : part,
        );
        return { ...message, content } as typeof message;
      }),
    }),
    wrapStream: async ({ doStream }) => {
      const { stream, ...rest } = await doStream();
      type Part = typeof stream extends ReadableStream<infer P> ? P : never;
      const renamed = (part: Part): Part => {
        switch (part.type) {
          case 'tool-input-start': {
            const id = newId(part.id);
            streaming.set(part.id, id);
            return { ...part, id };
          }
          case 'tool-input-delta':
          case 'tool-input-end':
            return { ...part, id: streaming.get(part.id) ?? part.id };
          case 'tool-call': {
            const id = streaming.get(part.toolCallId) ?? newId(part.toolCallId);
            streaming.delete(part.toolCallId);
            latest.set(part.toolCallId, id);
            return { ...part, toolCallId: id };
          }
          case 'tool-result':
          case 'tool-approval-request':
            return { ...part, toolCallId: latest.get(part.toolCallId) ?? part.toolCallId };
          default:
            return part;
        }
      };
      const renaming = new TransformStream<Part, Part>({
        transform: (part, controller) => controller.enqueue(renamed(part)),
      });
      return { ...rest, stream: stream.pipeThrough(renaming) };
    },
  };
  return wrapLanguageModel({ model, middleware });
}
