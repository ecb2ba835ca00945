// Gemini's streamGenerateContent?alt=sse: one GenerateContentResponse per
// event. Gemini sends function calls whole (no ids, no partial arguments) in
// the last response, beside the finish reason and the token counts.

const data = (value) => `data: ${JSON.stringify(value)}\n\n`;

/** The turn as frames: one ending after each text piece, the last with the rest. */
export function geminiFrames(turn, model) {
  const response = (parts, last = null) =>
    data({
      candidates: [
        {
          content: { role: 'model', parts },
          index: 0,
          ...(last ? { finishReason: 'STOP' } : {}),
        },
      ],
      ...(last ? { usageMetadata: last } : {}),
      modelVersion: model,
    });
  const calls = turn.toolCalls.map((call) => ({
    functionCall: { name: call.name, args: call.args },
  }));
  const { inputTokens, outputTokens, cachedTokens } = turn.usage;
  return [
    ...turn.text.map((piece) => response([{ text: piece }])),
    response(calls.length > 0 ? calls : [{ text: '' }], {
      promptTokenCount: inputTokens,
      // Part of promptTokenCount, as Gemini reports an implicit cache hit.
      cachedContentTokenCount: cachedTokens,
      candidatesTokenCount: outputTokens,
      totalTokenCount: inputTokens + outputTokens,
    }),
  ];
}
