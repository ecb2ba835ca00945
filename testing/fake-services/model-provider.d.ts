import type { IncomingHttpHeaders } from 'node:http';

/**
 * The streaming format spoken: OpenAI chat completions (as OpenAI-compatible
 * servers speak them too), xAI's variant of them, Anthropic messages, or Gemini.
 */
export type WireFormat = 'openai' | 'xai' | 'anthropic' | 'gemini';

export interface ToolCall {
  /** The provider's own call id (Gemini sends none; the client makes one up). */
  id: string;
  name: string;
  args: Record<string, unknown>;
}

/** One streamed model turn: its text pieces in order, then its tool calls. */
export interface Turn {
  text?: string[];
  toolCalls?: ToolCall[];
  /**
   * Token counts reported at the end of the stream, each in the format's own
   * way: 5 in, 5 out and none cached unless given. `cachedTokens` are part of
   * `inputTokens`.
   */
  usage?: {
    inputTokens?: number;
    outputTokens?: number;
    cachedTokens?: number;
  };
  /** A pause after each text piece but the last, so a client sees the answer arrive piece by piece. */
  delayMs?: number;
}

/** A refusal: the HTTP status and the JSON body the provider would send with it. */
export interface ErrorReply {
  status: number;
  body: unknown;
}

export type Reply = Turn | ErrorReply;

export interface RecordedRequest {
  method: string;
  /** The path with its query, as requested. */
  path: string;
  headers: IncomingHttpHeaders;
  /** The JSON body parsed; a body that is not JSON as its text; undefined when empty. */
  body: any;
  /** Resolves when the connection of this request closes, whichever side closed it. */
  closed: Promise<void>;
  /** performance.now() when the first byte of the stream was written. */
  firstChunkAt?: number;
}

export interface FakeProviderOptions {
  /** "openai" unless given. */
  format?: WireFormat;
  /** 0 (unless given) picks a free port. */
  port?: number;
  /** The ids GET /v1/models lists. */
  models?: string[];
  /** The only key the model listing accepts (as "Bearer <key>"); any key when null. */
  apiKey?: string | null;
  /** The reply to a request once the script is used up; none is a 500 saying so. */
  respond?: (request: RecordedRequest) => Reply | undefined;
}

export interface FakeProvider {
  readonly format: WireFormat;
  /** http://127.0.0.1:<port> */
  readonly origin: string;
  /** The base address the provider's client library takes: the origin with /v1, or /v1beta for Gemini. */
  readonly url: string;
  /** Every request for a model turn, in the order they came. */
  readonly requests: RecordedRequest[];
  /** Every GET /v1/models. */
  readonly listings: RecordedRequest[];
  /** Adds replies to the script; each request takes the next one. */
  reply(...replies: Reply[]): FakeProvider;
  /** From now on, a stream waits after its first text piece until release(). */
  hold(): void;
  release(): void;
  close(): Promise<void>;
}

export function startFakeProvider(options?: FakeProviderOptions): Promise<FakeProvider>;
