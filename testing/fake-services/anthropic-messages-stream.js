// Anthropic's messages API as streamed: named events from message_start to
// message_stop, text first and then each tool use in a content block of its own.

const event = (name, value) =>
  `event: ${name}\ndata: ${JSON.stringify({ type: name, ...value })}\n\n`;

/** The turn as frames: one ending after each text piece, the last with the rest. */
export function anthropicMessagesFrames(turn, model) {
  const frames = [];
  let pending = event('message_start', {
    message: {
      id: 'msg_fake',
      type: 'message',
      role: 'assistant',
      model,
      content: [],
      stop_reason: null,
      stop_sequence: null,
      // Anthropic counts tokens read from its prompt cache apart from input_tokens.
      usage: {
        input_tokens: turn.usage.inputTokens - turn.usage.cachedTokens,
        cache_read_input_tokens: turn.usage.cachedTokens,
        cache_creation_input_tokens: 0,
        output_tokens: 1,
      },
    },
  });
  let index = 0;
  if (turn.text.length > 0) {
    pending +=
      event('content_block_start', {
        index,
        content_block: { type: 'text', text: '' },
      }) + event('ping', {});
    for (const piece of turn.text) {
      frames.push(
        pending +
          event('content_block_delta', {
            index,
            delta: { type: 'text_delta', text: piece },
          }),
      );
      pending = '';
    }
    pending += event('content_block_stop', { index });
    index += 1;
  }
  for (const call of turn.toolCalls) {
    pending +=
      event('content_block_start', {
        index,
        content_block: {
          type: 'tool_use',
          id: call.id,
          name: call.name,
          input: {},
        },
      }) +
      event('content_block_delta', {
        index,
        delta: {
          type: 'input_json_delta',
          partial_json: JSON.stringify(call.args),
        },
      }) +
      event('content_block_stop', { index });
    index += 1;
  }
  pending +=
    event('message_delta', {
      delta: {
        stop_reason: turn.toolCalls.length > 0 ? 'tool_use' : 'end_turn',
        stop_sequence: null,
      },
      usage: { output_tokens: turn.usage.outputTokens },
    }) + event('message_stop', {});
  frames.push(pending);
  return frames;
}
