// OpenAI chat completions as streamed with `stream: true`, which the
// OpenAI-compatible local servers speak too: "chat.completion.chunk" deltas, a
// usage chunk, then [DONE]. xAI speaks it with one difference: each tool call
// comes whole in one chunk, and its client reads it only that way.

const data = (value) => `data: ${JSON.stringify(value)}\n\n`;

/** The turn as frames: one ending after each text piece, the last with the rest. */
export const openAiChatFrames = (turn, model) => chatFrames(turn, model, { splitArguments: true });

export const xaiChatFrames = (turn, model) => chatFrames(turn, model, { splitArguments: false });

function chatFrames(turn, model, { splitArguments }) {
  const chunk = (fields) =>
    data({
      id: 'chatcmpl-fake',
      object: 'chat.completion.chunk',
      created: 1700000000,
      model,
      ...fields,
    });
  const delta = (value, finish = null) =>
    chunk({ choices: [{ index: 0, delta: value, finish_reason: finish }] });

  const frames = [];
  let pending = delta({ role: 'assistant', content: '' });
  for (const piece of turn.text) {
    frames.push(pending + delta({ content: piece }));
    pending = '';
  }
  turn.toolCalls.forEach((call, index) => {
    const args = JSON.stringify(call.args);
    const opening = (text) =>
      delta({
        tool_calls: [
          {
            index,
            id: call.id,
            type: 'function',
            function: { name: call.name, arguments: text },
          },
        ],
      });
    if (!splitArguments) {
      pending += opening(args);
      return;
    }
    // Split, as OpenAI streams them: its client must put the pieces together.
    const middle = Math.floor(args.length / 2);
    pending += opening('');
    for (const part of [args.slice(0, middle), args.slice(middle)]) {
      pending += delta({
        tool_calls: [{ index, function: { arguments: part } }],
      });
    }
  });
  const { inputTokens, outputTokens, cachedTokens } = turn.usage;
  pending +=
    delta({}, turn.toolCalls.length > 0 ? 'tool_calls' : 'stop') +
    chunk({
      choices: [],
      usage: {
        prompt_tokens: inputTokens,
        completion_tokens: outputTokens,
        total_tokens: inputTokens + outputTokens,
        // Cached prompt tokens are counted in prompt_tokens as well.
        prompt_tokens_details: { cached_tokens: cachedTokens },
      },
    }) +
    'data: [DONE]\n\n';
  frames.push(pending);
  return frames;
}
