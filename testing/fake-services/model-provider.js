// A model provider's HTTP API on 127.0.0.1 that plays back a script: each
// request for a model turn takes the next scripted reply (or, once the script
// is used up, what `respond` makes of the request) and gets it in the
// provider's real streaming format. Every request is recorded.
import { anthropicMessagesFrames } from './anthropic-messages-stream.js';
import { geminiFrames } from './gemini-stream.js';
import {
  closeServer,
  listenOnLoopback,
  originOf,
  parseJson,
  readBody,
  sendJson,
} from './loopback.js';
import { openAiChatFrames, xaiChatFrames } from './openai-chat-stream.js';

const FORMATS = {
  openai: { frames: openAiChatFrames, basePath: '/v1' },
  xai: { frames: xaiChatFrames, basePath: '/v1' },
  anthropic: { frames: anthropicMessagesFrames, basePath: '/v1' },
  gemini: { frames: geminiFrames, basePath: '/v1beta' },
};

const DEFAULT_USAGE = { inputTokens: 5, outputTokens: 5, cachedTokens: 0 };

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function startFakeProvider({
  format = 'openai',
  port = 0,
  models = [],
  apiKey = null,
  respond = () => undefined,
} = {}) {
  const wire = FORMATS[format];
  if (!wire) throw new Error(`fake provider: no wire format "${format}"`);
  const script = [];
  const requests = [];
  const listings = [];
  let gate = null;

  function listModels(record, res) {
    listings.push(record);
    if (apiKey !== null && record.headers.authorization !== `Bearer ${apiKey}`) {
      sendJson(res, 401, { error: { message: 'Incorrect API key provided' } });
      return;
    }
    sendJson(res, 200, {
      object: 'list',
      data: models.map((id) => ({ id, object: 'model' })),
    });
  }

  async function streamTurn(res, record, reply) {
    const turn = {
      text: reply.text ?? [],
      toolCalls: reply.toolCalls ?? [],
      usage: { ...DEFAULT_USAGE, ...reply.usage },
    };
    const model = typeof record.body?.model === 'string' ? record.body.model : 'model';
    const frames = wire.frames(turn, model);
    res.writeHead(200, {
      'content-type': 'text/event-stream',
      'cache-control': 'no-cache',
    });
    record.firstChunkAt = performance.now();
    // Unpaced, the whole answer goes out in one write, as one TCP segment
    // would carry a short answer.
    if (reply.delayMs === undefined && gate === null) {
      res.end(frames.join(''));
      return;
    }
    for (const [index, frame] of frames.entries()) {
      if (res.destroyed) return;
      res.write(frame);
      if (index === frames.length - 1) break;
      if (index === 0 && gate !== null) await gate.opened;
      if (reply.delayMs) await sleep(reply.delayMs);
    }
    res.end();
  }

  async function answer(req, res) {
    // The app's pages call a provider directly (the model listing), so the
    // fake allows any origin, as the public provider APIs do.
    res.setHeader('access-control-allow-origin', '*');
    if (req.method === 'OPTIONS') {
      res.writeHead(204, {
        'access-control-allow-headers': 'authorization, content-type, x-api-key, x-goog-api-key',
        'access-control-allow-methods': 'GET, POST',
      });
      res.end();
      return;
    }
    const text = await readBody(req);
    const record = {
      method: req.method ?? '',
      path: req.url ?? '',
      headers: req.headers,
      body: parseJson(text),
      closed: new Promise((resolve) => res.once('close', () => resolve())),
    };
    if (req.method === 'GET' && new URL(record.path, 'http://fake').pathname === '/v1/models') {
      listModels(record, res);
      return;
    }
    requests.push(record);
    const reply = script.length > 0 ? script.shift() : respond(record);
    if (reply === undefined) {
      sendJson(res, 500, {
        error: { message: 'fake provider: no scripted reply left' },
      });
    } else if ('status' in reply) {
      sendJson(res, reply.status, reply.body);
    } else {
      await streamTurn(res, record, reply);
    }
  }

  const server = await listenOnLoopback(answer, port);
  const origin = originOf(server);
  const fake = {
    format,
    origin,
    url: `${origin}${wire.basePath}`,
    requests,
    listings,
    reply(...replies) {
      script.push(...replies);
      return fake;
    },
    hold() {
      if (gate !== null) return;
      let open;
      const opened = new Promise((resolve) => (open = resolve));
      gate = { opened, open };
    },
    release() {
      gate?.open();
      gate = null;
    },
    async close() {
      fake.release();
      await closeServer(server);
    },
  };
  return fake;
}
