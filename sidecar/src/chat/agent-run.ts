import { stepCountIs, streamText, type ModelMessage, type ToolSet } from 'ai';
import { errorText } from '../log.js';
import type { ResolvedModel } from '../providers/model-factory.js';
import { AccountNotConnectedError, type AgentTool } from '../tools/agent-tool.js';
import type { EmitEvent } from './chat-events.js';

/** Enough for a few chained tool calls without letting a confused model loop for long. */
const MAX_STEPS = 8;

export interface AgentRunOptions {
  model: ResolvedModel;
  system: string | undefined;
  messages: ModelMessage[];
  tools: AgentTool[];
  abortSignal: AbortSignal;
  emit: EmitEvent;
}

export interface AgentRunOutcome {
  /** The provider failure that ended the run, if any (not yet reported). */
  providerError: unknown;
  /** Events sent before the run ended. */
  emitted: number;
  /** Why the model stopped, when it finished normally. */
  finishReason?: string;
}

/**
 * Streams one answer and turns the model's stream into chat events: text
 * pieces become "token", tool calls "tool_start"/"tool_end", a failing tool
 * "error", and a tool whose account is missing "oauth_required". A provider
 * failure is returned rather than emitted, so the caller can decide whether
 * to retry before the user sees it.
 */
export async function runAgent(options: AgentRunOptions): Promise<AgentRunOutcome> {
  let emitted = 0;
  const emit: EmitEvent = (event) => {
    emitted += 1;
    options.emit(event);
  };
  const byName = new Map(options.tools.map((t) => [t.name, t]));
  const toolSet: ToolSet = Object.fromEntries(options.tools.map((t) => [t.name, t.tool]));
  // Calls announced as "oauth_required" get no tool_start, so no end either.
  const accountBlocked = new Set<string>();

  const result = streamText({
    model: options.model.model,
    ...(options.system !== undefined ? { system: options.system } : {}),
    messages: options.messages,
    ...(options.tools.length > 0 ? { tools: toolSet, stopWhen: stepCountIs(MAX_STEPS) } : {}),
    abortSignal: options.abortSignal,
    // Fail fast: the user sees the provider's message at once and can retry.
    maxRetries: 0,
    // Failures arrive as stream parts below; the default handler would print
    // the whole error object, prompt included.
    onError: () => undefined,
  });

  try {
    for await (const part of result.fullStream) {
      switch (part.type) {
        case 'text-delta':
          if (part.text) emit({ type: 'token', content: part.text });
          break;
        case 'tool-call': {
          const notice = await byName.get(part.toolName)?.accountCheck?.();
          if (notice) {
            accountBlocked.add(part.toolCallId);
            emit({ type: 'oauth_required', provider: notice.provider, content: notice.content });
          } else {
            emit({ type: 'tool_start', tool: part.toolName, input: part.input });
          }
          break;
        }
        case 'tool-result':
          if (!accountBlocked.has(part.toolCallId)) {
            emit({ type: 'tool_end', tool: part.toolName, output: part.output });
          }
          break;
        case 'tool-error':
          if (accountBlocked.has(part.toolCallId)) break;
          if (part.error instanceof AccountNotConnectedError) {
            const { provider, content } = part.error.notice;
            emit({ type: 'oauth_required', provider, content });
          }
          emit({ type: 'error', error: `Tool ${part.toolName} failed: ${errorText(part.error)}` });
          break;
        case 'error':
          return { providerError: part.error, emitted };
        case 'abort':
          return { providerError: undefined, emitted };
        case 'finish':
          return {
            providerError: undefined,
            emitted,
            finishReason: part.rawFinishReason ?? part.finishReason,
          };
        default:
          break;
      }
    }
  } catch (error) {
    if (options.abortSignal.aborted) return { providerError: undefined, emitted };
    return { providerError: error, emitted };
  }
  return { providerError: undefined, emitted };
}
