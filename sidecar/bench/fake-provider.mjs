// A fake OpenAI-style chat-completions provider on 127.0.0.1 for the benchmark.
// Each request's question carries a tag ("bench-<n>"); the provider notes, by
// tag, when it wrote that request's first chunk, so a client can subtract it
// from the time its first "token" event arrived.
import http from 'node:http';

const chunk = (delta, finish = null) =>
  `data: ${JSON.stringify({
    id: 'chatcmpl-bench',
    object: 'chat.completion.chunk',
    created: 1,
    model: 'bench',
    choices: [{ index: 0, delta, finish_reason: finish }],
  })}\n\n`;

export function startFakeProvider() {
  /** tag -> performance.now() when the first chunk was written */
  const firstChunkAt = new Map();
  const server = http.createServer((req, res) => {
    let body = '';
    req.setEncoding('utf8');
    req.on('data', (text) => (body += text));
    req.on('end', () => {
      const tag = /bench-\d+/.exec(body)?.[0];
      res.writeHead(200, { 'content-type': 'text/event-stream' });
      if (tag) firstChunkAt.set(tag, performance.now());
      res.write(chunk({ role: 'assistant', content: 'Hello' }));
      setImmediate(() => {
        res.write(chunk({ content: ', world' }));
        res.end(`${chunk({}, 'stop')}data: [DONE]\n\n`);
      });
    });
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () =>
      resolve({
        port: server.address().port,
        firstChunkAt,
        close: () => {
          server.closeAllConnections();
          server.close();
        },
      }),
    ),
  );
}
