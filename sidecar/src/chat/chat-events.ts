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
  | { type: 'error'; error: string; callId?: string; tool?: string };

export type EmitEvent = (event: ChatEvent) => void;
