/**
 * The events of a chat reply, one JSON object per "data:" line. `callId` is
 * the sidecar's own id of one tool call: every event about that call carries
 * it, so a client can tell apart calls of the same tool. `id` of a question
 * is another id, the one its answer must name.
 */
export type ChatEvent =
  | { type: 'token'; content: string }
  | { type: 'tool_start'; callId: string; tool: string; input: unknown }
  | { type: 'tool_end'; callId: string; tool: string; output: unknown }
  | { type: 'tool_confirm'; id: string; callId: string; tool: string; input: unknown }
  | { type: 'oauth_required'; provider: string; content: string }
  /** `callId` and `tool` when a tool call failed; without them the answer as a whole did. */
  | { type: 'error'; error: string; callId?: string; tool?: string }
  | UsageEvent;

/**
 * What the provider counted for one answer, sent once after its last token
 * (every step of a tool-using answer added up). Any request that streams
 * from a provider may send it, not only the chat. `cachedTokens` are part of
 * `inputTokens`, read from the provider's prompt cache. A count the provider
 * did not report is left out rather than sent as 0.
 */
export interface UsageEvent {
  type: 'usage';
  providerId: string;
  model: string;
  inputTokens?: number;
  outputTokens?: number;
  cachedTokens?: number;
}

export type EmitEvent = (event: ChatEvent) => void;
