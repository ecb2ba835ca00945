/** The events of a chat reply, one JSON object per "data:" line. */
export type ChatEvent =
  | { type: 'token'; content: string }
  | { type: 'tool_start'; tool: string; input: unknown }
  | { type: 'tool_end'; tool: string; output: unknown }
  | { type: 'tool_confirm'; id: string; tool: string; input: unknown }
  | { type: 'oauth_required'; provider: string; content: string }
  | { type: 'error'; error: string };

export type EmitEvent = (event: ChatEvent) => void;
