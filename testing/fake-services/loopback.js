// What both fakes need from Node's HTTP server: a port on 127.0.0.1 only, the
// request body read whole, and a close that does not wait for kept-alive
// connections to time out.
import http from 'node:http';

/**
 * A fault in a test's own reply code (a `respond` or a route that throws)
 * becomes a 500 naming it, seen by the client under test, rather than an
 * unhandled rejection that ends the whole test run.
 */
export async function listenOnLoopback(handler, port = 0) {
  const server = http.createServer((req, res) =>
    handler(req, res).catch((error) => {
      if (res.headersSent) {
        res.destroy();
        return;
      }
      sendJson(res, 500, {
        error: { message: `fake service failed: ${error.stack ?? error}` },
      });
    }),
  );
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return server;
}

export const originOf = (server) => `http://127.0.0.1:${server.address().port}`;

export async function readBody(req) {
  const chunks = [];
  for await (const chunk of req) chunks.push(chunk);
  return Buffer.concat(chunks).toString('utf8');
}

/** The body as JSON; a body that is not JSON stays text, so a test can still read what came. */
export function parseJson(text) {
  if (text === '') return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

export function sendJson(res, status, value) {
  res.writeHead(status, { 'content-type': 'application/json' });
  res.end(JSON.stringify(value));
}

export function closeServer(server) {
  server.closeAllConnections();
  return new Promise((resolve) => server.close(() => resolve()));
}
