import {
  stepCountIs,
  streamText,
  type LanguageModelUsage,
  type ModelMessage,
  type Tool,
  type ToolSet,
} from 'ai';
import { errorText } from '../log.js';
import type { ResolvedModel } from '../providers/model-factory.js';
import { AccountNotConnectedError, type AgentTool } from '../tools/agent-tool.js';
import type { PendingConfirmations } from '../tools/confirmations.js';
import type { EmitEvent } from './chat-events.js';
import { withOwnCallIds } from './own-call-ids.js';

/** Enough for a few chained tool calls without letting a confused model loop for long. */
const MAX_STEPS = 8;

/** What the model learns when the user says no; it then answers without the tool. */
export const DECLINED = 'The user declined.';

export interface AgentRunOptions {
  model: ResolvedModel;
  system: string | undefined;
  messages: ModelMessage[];
  tools: AgentTool[];
  abortSignal: AbortSignal;
  emit: EmitEvent;
  confirmations: PendingConfirmations;
}

export interface AgentRunOutcome {
  /** The provider failure that ended the run, if any (not yet reported). */
  providerError: unknown;
  /** Events sent before the run ended. */
  emitted: number;
  /** Why the model stopped, when it finished normally. */
  finishReason?: string;
  /** The tokens of every step together, when the model finished normally. */
  usage?: LanguageModelUsage;
}

/**
 * Streams one answer and turns the model's stream into chat events: text
 * pieces become "token", tool calls "tool_start"/"tool_end", a failing tool
 * "error", and a tool whose account is missing "oauth_required". A tool that
 * changes something outside asks first ("tool_confirm") and runs only once
 * the user allows it. A provider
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
  // The stream announces a call and asks the user; the call itself (run by the
  // SDK alongside) waits here for that answer, under the id the sidecar gave
  // the call (see withOwnCallIds), so no other call can take it.
  const decisions = new Map<string, Deferred<boolean>>();
  const decisionFor = (callId: string) => {
    let decision = decisions.get(callId);
    if (!decision) decisions.set(callId, (decision = deferred()));
    return decision;
  };
  const toolSet: ToolSet = Object.fromEntries(
    options.tools.map((t) => [
      t.name,
      t.requiresConfirmation ? gated(t.tool, decisionFor) : t.tool,
    ]),
  );
  // Calls announced as "oauth_required" get no tool_start, so no end either.
  const accountBlocked = new Set<string>();
  // Questions still open when the run ends (a provider failure mid-step) are withdrawn with it.
  const runOver = new AbortController();
  const endRun = () => runOver.abort();
  options.abortSignal.addEventListener('abort', endRun, { once: true });

  const result = streamText({
    model: withOwnCallIds(options.model.model),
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
          const agentTool = byName.get(part.toolName);
          const notice = await agentTool?.accountCheck?.();
          if (notice) {
            accountBlocked.add(part.toolCallId);
            emit({ type: 'oauth_required', provider: notice.provider, content: notice.content });
            // Nothing to approve: the call fails on the missing account, as the model must learn.
            if (agentTool?.requiresConfirmation) decisionFor(part.toolCallId).resolve(true);
          } else {
            emit({
              type: 'tool_start',
              callId: part.toolCallId,
              tool: part.toolName,
              input: part.input,
            });
            // An invalid call never runs, so the user is not asked about it.
            if (agentTool?.requiresConfirmation && !part.invalid) {
              const confirmation = options.confirmations.ask(runOver.signal);
              emit({
                type: 'tool_confirm',
                id: confirmation.id,
                callId: part.toolCallId,
                tool: part.toolName,
                input: part.input,
              });
              decisionFor(part.toolCallId).resolve(confirmation.allowed);
            }
          }
          break;
        }
        case 'tool-result':
          if (!accountBlocked.has(part.toolCallId)) {
            emit({
              type: 'tool_end',
              callId: part.toolCallId,
              tool: part.toolName,
              output: part.output,
            });
          }
          break;
        case 'tool-error':
          if (accountBlocked.has(part.toolCallId)) break;
          if (part.error instanceof AccountNotConnectedError) {
            const { provider, content } = part.error.notice;
            emit({ type: 'oauth_required', provider, content });
          }
          emit({
            type: 'error',
            error: `Tool ${part.toolName} failed: ${errorText(part.error)}`,
            callId: part.toolCallId,
            tool: part.toolName,
          });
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
            usage: part.totalUsage,
          };
        default:
          break;
      }
    }
  } catch (error) {
    if (options.abortSignal.aborted) return { providerError: undefined, emitted };
    return { providerError: error, emitted };
  } finally {
    options.abortSignal.removeEventListener('abort', endRun);
    endRun();
    for (const decision of decisions.values()) decision.resolve(false);
  }
  return { providerError: undefined, emitted };
}

interface Deferred<T> {
  promise: Promise<T>;
  resolve: (value: T | Promise<T>) => void;
}

function deferred<T>(): Deferred<T> {
  let resolve!: (value: T | Promise<T>) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

/** The tool, running only after the user allowed this call. */
function gated(original: Tool, decisionFor: (callId: string) => Deferred<boolean>): Tool {
  const execute = original.execute;
  if (!execute) return original;
  return {
    ...original,
    execute: async (input: unknown, callOptions) => {
      const allowed = await untilAborted(
        decisionFor(callOptions.toolCallId).promise,
        callOptions.abortSignal,
      );
      if (!allowed) return DECLINED;
      return execute(input as never, callOptions);
    },
  } as Tool;
}

/** The decision, or a denial once the request is cancelled (the question may never have been asked). */
function untilAborted(decision: Promise<boolean>, signal: AbortSignal | undefined) {
  if (!signal) return decision;
  if (signal.aborted) return Promise.resolve(false);
  return new Promise<boolean>((resolve) => {
    const onAbort = () => resolve(false);
    signal.addEventListener('abort', onAbort, { once: true });
    void decision.then((value) => {
      signal.removeEventListener('abort', onAbort);
      resolve(value);
    });
  });
}
