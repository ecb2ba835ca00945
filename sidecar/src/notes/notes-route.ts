import type { IncomingMessage, ServerResponse } from 'node:http';
import { resolveModel } from '../providers/model-factory.js';
import { runAgent } from '../chat/agent-run.js';
import { serveAgentStream } from '../chat/agent-stream-route.js';
import type { ChatDeps } from '../chat/chat-route.js';
import type { EmitEvent } from '../chat/chat-events.js';
import { describeProviderError, redact } from '../chat/error-message.js';
import { buildNotesMessage, NOTES_SYSTEM_PROMPT } from './notes-prompt.js';
import { parseNotesRequest, type NotesRequest } from './notes-request.js';

/**
 * POST /api/notes/stream: one step of writing meeting notes (a part of the
 * transcript, or the merge of the parts' notes), streamed as chat events.
 * Unlike a question it offers the model no tools: a transcript is other
 * people's words, and nothing said in a meeting may send an e-mail.
 */
export async function handleNotes(
  req: IncomingMessage,
  res: ServerResponse,
  deps: ChatDeps,
  cors: Record<string, string>,
) {
  return serveAgentStream(
    { req, res, deps, cors, scope: 'notes' },
    parseNotesRequest,
    (notes, signal, emit) => streamNotes(notes, deps, signal, emit),
  );
}

async function streamNotes(
  notes: NotesRequest,
  deps: ChatDeps,
  signal: AbortSignal,
  emit: EmitEvent,
): Promise<void> {
  const resolved = resolveModel(notes, deps.settings.providerBaseUrls);
  if (!resolved.ok) {
    emit({ type: 'error', error: resolved.error });
    return;
  }
  const model = resolved.value;
  const step = notes.part
    ? `part ${notes.part.index} of ${notes.part.count}, ${notes.part.lines.length} lines`
    : `merge of ${notes.partials?.length ?? 0} parts`;
  deps.logger.info(
    'notes',
    `provider=${notes.providerId} model=${notes.model} key length=${notes.apiKey?.length ?? 0} ${step}`,
  );
  const outcome = await runAgent({
    model,
    system: NOTES_SYSTEM_PROMPT,
    messages: [{ role: 'user', content: buildNotesMessage(notes) }],
    tools: [],
    abortSignal: signal,
    emit,
    confirmations: deps.confirmations,
  });
  if (signal.aborted) return;
  if (outcome.providerError) {
    const message = describeProviderError(outcome.providerError, {
      providerName: model.providerName,
      baseUrl: model.baseUrl,
      model: notes.model,
      isCustom: model.isCustom,
      imageCount: 0,
    });
    deps.logger.warn('notes', redact(message, notes.apiKey));
    emit({ type: 'error', error: message });
  } else if (outcome.emitted === 0) {
    const reason = outcome.finishReason ? ` (finish reason: ${outcome.finishReason})` : '';
    emit({
      type: 'error',
      error: `${model.providerName} returned empty notes${reason}. Try again.`,
    });
  }
}
