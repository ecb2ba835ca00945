import http from 'node:http';

export interface ChatEventLike {
  type: string;
  [key: string]: any;
}

export interface StreamReply {
  status: number;
  headers: http.IncomingHttpHeaders;
  /** The answer's events; the provider's token counts are apart, in `usage`. */
  events: ChatEventLike[];
  /** The "usage" events, which end an answer that the provider counted. */
  usage: ChatEventLike[];
  text: string;
}

const isUsage = (event: ChatEventLike) => event.type === 'usage';

function reply(response: Response, text: string): StreamReply {
  const all = parseEvents(text);
  return {
    status: response.status,
    headers: Object.fromEntries(response.headers.entries()),
    events: all.filter((event) => !isUsage(event)),
    usage: all.filter(isUsage),
    text,
  };
}

/** Posts JSON and reads the whole reply, parsing "data:" lines as the UI does. */
export async function postJson(
  url: string,
  body: unknown,
  headers: Record<string, string> = {},
): Promise<StreamReply> {
  const response = await fetch(url, {
    method: 'POST',
    headers: { 'content-type': 'application/json', ...headers },
    body: typeof body === 'string' ? body : JSON.stringify(body),
  });
  const text = await response.text();
  return reply(response, text);
}

/**
 * Posts a chat and hands each event to `onEvent` as it arrives, so a test can
 * answer a "tool_confirm" while the stream waits. Resolves with the whole reply.
 */
export async function streamChat(
  url: string,
  body: unknown,
  onEvent: (event: ChatEventLike) => void | Promise<void>,
  signal?: AbortSignal,
): Promise<StreamReply> {
  const response = await fetch(url, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify(body),
    ...(signal ? { signal } : {}),
  });
  const decoder = new TextDecoder();
  let text = '';
  let pending = '';
  for await (const chunk of response.body as unknown as AsyncIterable<Uint8Array>) {
    const piece = decoder.decode(chunk, { stream: true });
    text += piece;
    pending += piece;
    const lines = pending.split('\n');
    pending = lines.pop() ?? '';
    for (const event of parseEvents(lines.join('\n'))) await onEvent(event);
  }
  return reply(response, text);
}

export function parseEvents(text: string): ChatEventLike[] {
  return text
    .split('\n')
    .filter((line) => line.startsWith('data:'))
    .map((line) => line.slice(5).trim())
    .filter((line) => line.length > 0)
    .map((line) => JSON.parse(line) as ChatEventLike);
}

/** The answer text: every token in order. */
export function answerText(events: ChatEventLike[]): string {
  return events
    .filter((e) => e.type === 'token')
    .map((e) => e.content)
    .join('');
}

/** Raw HTTP request so tests control every header, Host and Origin included. */
export function rawRequest(
  port: number,
  options: { method: string; path: string; headers?: Record<string, string>; body?: string },
): Promise<{ status: number; headers: http.IncomingHttpHeaders; body: string }> {
  return new Promise((resolve, reject) => {
    const req = http.request(
      {
        host: '127.0.0.1',
        port,
        method: options.method,
        path: options.path,
        headers: options.headers,
        setHost: !options.headers?.host && !options.headers?.Host,
      },
      (res) => {
        let body = '';
        res.setEncoding('utf8');
        res.on('data', (chunk: string) => (body += chunk));
        res.on('end', () => resolve({ status: res.statusCode ?? 0, headers: res.headers, body }));
      },
    );
    req.on('error', reject);
    if (options.body) req.write(options.body);
    req.end();
  });
}
