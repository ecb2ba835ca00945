// One chat request to the sidecar; resolves with the time its first "token"
// event was parsed, and reads the rest of the stream to its end.
import http from 'node:http';

export function chatOnce(port, tag) {
  const body = JSON.stringify({
    message: `hi ${tag}`,
    apiKey: 'bench-key',
    model: 'bench',
    providerId: 'openai',
  });
  return new Promise((resolve, reject) => {
    let firstTokenAt;
    let buffer = '';
    const req = http.request(
      {
        host: '127.0.0.1',
        port,
        method: 'POST',
        path: '/api/chat/stream',
        headers: { 'content-type': 'application/json' },
      },
      (res) => {
        res.setEncoding('utf8');
        res.on('data', (text) => {
          if (firstTokenAt !== undefined) return;
          buffer += text;
          const lines = buffer.split('\n');
          buffer = lines.pop();
          for (const line of lines) {
            if (line.startsWith('data:') && JSON.parse(line.slice(5)).type === 'token') {
              firstTokenAt = performance.now();
              break;
            }
          }
        });
        res.on('end', () =>
          firstTokenAt === undefined ? reject(new Error('no token event')) : resolve(firstTokenAt),
        );
        res.on('error', reject);
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}
