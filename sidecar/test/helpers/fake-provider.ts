import http from 'node:http';
import type { AddressInfo } from 'node:net';

/** One model turn to play back: text pieces and/or tool calls. */
export interface Turn {
  text?: string[];
  toolCalls?: { id: string; name: string; args: Record<string, unknown> }[];
}

export type WireFormat = 'openai' | 'anthropic' | 'gemini';

export type Scripted =
  | { kind: 'turn'; turn: Turn; holdOpen?: boolean }
  | { kind: 'error'; status: number; body: unknown };

export interface RecordedRequest {
  method: string;
  path: string;
  headers: http.IncomingHttpHeaders;
  body: any;
  /** Resolves when the provider sees the client side of this request go away. */
  closed: Promise<void>;
  /** Time (hrtime, ms) at which the first stream chunk was written. */
  firstChunkAt?: number;
}

/**
 * A provider API on 127.0.0.1 that answers each request with the next scripted
 * reply, in the provider's real streaming format.
 */
export class FakeProvider {
  readonly requests: RecordedRequest[] = [];
  private readonly script: Scripted[] = [];
  private readonly server: http.Server;

  private constructor(readonly format: WireFormat) {
    this.server = http.createServer((req, res) => void this.answer(req, res));
  }

  static async start(format: WireFormat): Promise<FakeProvider> {
    const fake = new FakeProvider(format);
    await new Promise<void>((resolve) => fake.server.listen(0, '127.0.0.1', resolve));
    return fake;
  }

  get origin(): string {
    return `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  reply(...replies: Scripted[]): this {
    this.script.push(...replies);
    return this;
  }

  replyTurn(turn: Turn, holdOpen = false): this {
    return this.reply({ kind: 'turn', turn, holdOpen });
  }

  async close(): Promise<void> {
    this.server.closeAllConnections();
    await new Promise<void>((resolve) => this.server.close(() => resolve()));
  }

  private async answer(req: http.IncomingMessage, res: http.ServerResponse): Promise<void> {
    const chunks: Buffer[] = [];
    for await (const chunk of req) chunks.push(chunk as Buffer);
    const text = Buffer.concat(chunks).toString('utf8');
    const closed = new Promise<void>((resolve) => res.once('close', () => resolve()));
    const record: RecordedRequest = {
      method: req.method ?? '',
      path: req.url ?? '',
      headers: req.headers,
      body: text ? JSON.parse(text) : undefined,
      closed,
    };
    this.requests.push(record);
    const next = this.script.shift();
    if (!next) {
      res.writeHead(500, { 'content-type': 'application/json' });
      res.end(JSON.stringify({ error: { message: 'fake provider: no scripted reply left' } }));
      return;
    }
    if (next.kind === 'error') {
      res.writeHead(next.status, { 'content-type': 'application/json' });
      res.end(JSON.stringify(next.body));
      return;
    }
    res.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-cache' });
    const { body, closing } = encodeTurn(
      this.format,
      next.turn,
      String(record.body?.model ?? 'model'),
    );
    record.firstChunkAt = performance.now();
    // The whole opening goes out in one write, as one TCP segment would carry it.
    res.write(body.join(''));
    if (next.holdOpen) return;
    res.end(closing.join(''));
  }
}

/** The events of one turn: the body, and the closing events a held-open stream never sends. */
interface EncodedTurn {
  body: string[];
  closing: string[];
}

function encodeTurn(format: WireFormat, turn: Turn, model: string): EncodedTurn {
  switch (format) {
    case 'openai':
      return openAiEvents(turn, model);
    case 'anthropic':
      return anthropicEvents(turn, model);
    case 'gemini':
      return geminiEvents(turn, model);
  }
}

const data = (value: unknown) => `data: ${JSON.stringify(value)}\n\n`;

/** OpenAI chat completions: "chat.completion.chunk" deltas, a usage chunk, then [DONE]. */
function openAiEvents(turn: Turn, model: string): EncodedTurn {
  const chunk = (delta: unknown, finish: string | null = null) =>
    data({
      id: 'chatcmpl-fake',
      object: 'chat.completion.chunk',
      created: 1700000000,
      model,
      choices: [{ index: 0, delta, finish_reason: finish }],
    });
  const out = [chunk({ role: 'assistant', content: '' })];
  for (const piece of turn.text ?? []) out.push(chunk({ content: piece }));
  (turn.toolCalls ?? []).forEach((call, index) => {
    out.push(
      chunk({
        tool_calls: [
          { index, id: call.id, type: 'function', function: { name: call.name, arguments: '' } },
        ],
      }),
    );
    const args = JSON.stringify(call.args);
    const middle = Math.floor(args.length / 2);
    for (const part of [args.slice(0, middle), args.slice(middle)]) {
      out.push(chunk({ tool_calls: [{ index, function: { arguments: part } }] }));
    }
  });
  const closing = [
    chunk({}, turn.toolCalls?.length ? 'tool_calls' : 'stop'),
    data({
      id: 'chatcmpl-fake',
      object: 'chat.completion.chunk',
      created: 1700000000,
      model,
      choices: [],
      usage: { prompt_tokens: 5, completion_tokens: 5, total_tokens: 10 },
    }),
    'data: [DONE]\n\n',
  ];
  return { body: out, closing };
}

/** Anthropic messages: named events from message_start to message_stop. */
function anthropicEvents(turn: Turn, model: string): EncodedTurn {
  const event = (name: string, value: unknown) =>
    `event: ${name}\ndata: ${JSON.stringify(value)}\n\n`;
  const out = [
    event('message_start', {
      type: 'message_start',
      message: {
        id: 'msg_fake',
        type: 'message',
        role: 'assistant',
        model,
        content: [],
        stop_reason: null,
        stop_sequence: null,
        usage: { input_tokens: 5, output_tokens: 1 },
      },
    }),
  ];
  let index = 0;
  if (turn.text?.length) {
    out.push(
      event('content_block_start', {
        type: 'content_block_start',
        index,
        content_block: { type: 'text', text: '' },
      }),
    );
    out.push(event('ping', { type: 'ping' }));
    for (const piece of turn.text) {
      out.push(
        event('content_block_delta', {
          type: 'content_block_delta',
          index,
          delta: { type: 'text_delta', text: piece },
        }),
      );
    }
    out.push(event('content_block_stop', { type: 'content_block_stop', index }));
    index += 1;
  }
  for (const call of turn.toolCalls ?? []) {
    out.push(
      event('content_block_start', {
        type: 'content_block_start',
        index,
        content_block: { type: 'tool_use', id: call.id, name: call.name, input: {} },
      }),
    );
    out.push(
      event('content_block_delta', {
        type: 'content_block_delta',
        index,
        delta: { type: 'input_json_delta', partial_json: JSON.stringify(call.args) },
      }),
    );
    out.push(event('content_block_stop', { type: 'content_block_stop', index }));
    index += 1;
  }
  const closing = [
    event('message_delta', {
      type: 'message_delta',
      delta: { stop_reason: turn.toolCalls?.length ? 'tool_use' : 'end_turn', stop_sequence: null },
      usage: { output_tokens: 7 },
    }),
    event('message_stop', { type: 'message_stop' }),
  ];
  return { body: out, closing };
}

/** Gemini streamGenerateContent?alt=sse: one GenerateContentResponse per event. */
function geminiEvents(turn: Turn, model: string): EncodedTurn {
  const response = (parts: unknown[], finishReason?: string) =>
    data({
      candidates: [
        { content: { role: 'model', parts }, index: 0, ...(finishReason ? { finishReason } : {}) },
      ],
      ...(finishReason
        ? { usageMetadata: { promptTokenCount: 5, candidatesTokenCount: 5, totalTokenCount: 10 } }
        : {}),
      modelVersion: model,
    });
  const out = (turn.text ?? []).map((piece) => response([{ text: piece }]));
  const calls = (turn.toolCalls ?? []).map((call) => ({
    functionCall: { name: call.name, args: call.args },
  }));
  return { body: out, closing: [response(calls.length ? calls : [{ text: '' }], 'STOP')] };
}
