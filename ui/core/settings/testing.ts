import http from 'node:http';
import type { AddressInfo } from 'node:net';

// A provider's model listing on loopback for tests: each request is recorded,
// and the reply is whatever `answer` says for it.

export interface ModelsRequest {
  method: string;
  url: string;
  headers: http.IncomingHttpHeaders;
}

export interface ModelsReply {
  status?: number;
  body?: unknown;
  /** Sent as it is instead of `body` as JSON. */
  raw?: string;
}

export async function fakeModelsServer(answer: (request: ModelsRequest) => ModelsReply) {
  const requests: ModelsRequest[] = [];
  const server = http.createServer((req, res) => {
    const request = { method: req.method ?? '', url: req.url ?? '', headers: req.headers };
    requests.push(request);
    const reply = answer(request);
    res.writeHead(reply.status ?? 200, { 'content-type': 'application/json' });
    res.end(reply.raw ?? JSON.stringify(reply.body ?? {}));
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}
