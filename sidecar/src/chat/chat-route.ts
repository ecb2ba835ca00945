import type { IncomingMessage, ServerResponse } from 'node:http';
import { APICallError } from 'ai';
import type { BodyBudget } from '../http/json-body.js';
import type { Logger } from '../log.js';
import { resolveModel } from '../providers/model-factory.js';
import type { Settings } from '../settings.js';
import type { PendingConfirmations } from '../tools/confirmations.js';
import type { ToolCatalog } from '../tools/tool-catalog.js';
import { runAgent } from './agent-run.js';
import { serveAgentStream } from './agent-stream-route.js';
import { parseChatRequest, type ChatRequest } from './chat-request.js';
import type { EmitEvent } from './chat-events.js';
import { describeProviderError, redact } from './error-message.js';
import { buildMessages, buildSystemPrompt } from './prompt.js';
import { usageEvent } from './usage.js';
import type { StartQueue } from './start-queue.js';

export interface ChatDeps {
  settings: Settings;
  tools: ToolCatalog;
  logger: Logger;
  confirmations: PendingConfirmations;
  bodies: BodyBudget;
  starts: StartQueue;
}

/**
 * POST /api/chat/stream. A body that cannot be a chat request is answered with
 * HTTP 400; everything after that, including a missing key, is reported as an
 * "error" event in the stream so the user sees it in the answer panel.
 */
export async function handleChat(
  req: IncomingMessage,
  res: ServerResponse,
  deps: ChatDeps,
  cors: Record<string, string>,
) {
  return serveAgentStream(
    { req, res, deps, cors, scope: 'chat' },
    parseChatRequest,
    (chat, signal, emit) => streamAnswer(chat, deps, signal, emit),
  );
}

async function streamAnswer(
  chat: ChatRequest,
  deps: ChatDeps,
  signal: AbortSignal,
  emit: EmitEvent,
): Promise<void> {
  const notImages = (chat.attachments ?? []).filter((a) => !/^image\//i.test(a.type));
  if (notImages.length > 0) {
    // Answering without them would look like an answer about them.
    const list = notImages.map((a) => `"${a.name}" (${a.type})`).join(', ');
    emit({
      type: 'error',
      error: `Only images can be attached to a question; ${list} cannot be sent to the model. Remove it and ask again, or add documents as context files.`,
    });
    return;
  }
  const images = (chat.attachments ?? []).map((a) => ({
    mediaType: a.type.toLowerCase(),
    base64: a.base64,
  }));
  const resolved = resolveModel(chat, deps.settings.providerBaseUrls);
  if (!resolved.ok) {
    emit({ type: 'error', error: resolved.error });
    return;
  }
  const model = resolved.value;
  deps.logger.info(
    'chat',
    `provider=${chat.providerId} model=${chat.model} key length=${chat.apiKey?.length ?? 0} context documents=${chat.fileContext?.length ?? 0} history=${chat.history?.length ?? 0} transcript lines=${chat.transcript?.length ?? 0} images=${images.length}`,
  );

  const tools = await deps.tools.forRequest();
  if (signal.aborted) return;
  const messages = buildMessages({
    question: chat.message,
    fileContext: chat.fileContext,
    transcript: chat.transcript,
    history: chat.history,
    historyBudgetChars: deps.settings.historyBudgetChars,
    images,
  });
  const run = (offered: typeof tools) =>
    runAgent({
      model,
      system: buildSystemPrompt(chat.systemPrompt),
      messages,
      tools: offered,
      abortSignal: signal,
      emit,
      confirmations: deps.confirmations,
    });

  let outcome = await run(tools);
  if (
    outcome.providerError &&
    outcome.emitted === 0 &&
    model.isCustom &&
    tools.length > 0 &&
    rejectsTools(outcome.providerError)
  ) {
    // Some OpenAI-compatible servers (local models especially) refuse any
    // request that carries tools; answer without them rather than not at all.
    deps.logger.warn('chat', `${model.providerName} refused tools; answering without them`);
    outcome = await run([]);
  }
  if (!outcome.providerError && outcome.emitted === 0 && !signal.aborted) {
    // Without this the user would see an empty panel and no reason.
    const reason = outcome.finishReason ? ` (finish reason: ${outcome.finishReason})` : '';
    emit({
      type: 'error',
      error: `${model.providerName} returned an empty answer${reason}. Try again or rephrase the question.`,
    });
    return;
  }
  if (outcome.providerError && !signal.aborted) {
    const message = describeProviderError(outcome.providerError, {
      providerName: model.providerName,
      baseUrl: model.baseUrl,
      model: chat.model,
      isCustom: model.isCustom,
      imageCount: images.length,
    });
    deps.logger.warn('chat', redact(message, chat.apiKey));
    emit({ type: 'error', error: message });
    return;
  }
  const usage = usageEvent(outcome.usage, chat.providerId, chat.model);
  if (usage && !signal.aborted) emit(usage);
}

function rejectsTools(error: unknown): boolean {
  if (!APICallError.isInstance(error)) return false;
  const status = error.statusCode ?? 0;
  const text = `${error.message} ${error.responseBody ?? ''}`.toLowerCase();
  return (
    status >= 400 &&
    status < 500 &&
    status !== 401 &&
    status !== 403 &&
    status !== 429 &&
    /tool|function/.test(text)
  );
}
