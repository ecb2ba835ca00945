// Google's OAuth token endpoint and the Gmail, Calendar and Drive REST paths
// the Workspace tools use, on 127.0.0.1, with one mailbox, calendar and drive
// of canned content. Routes are keyed "METHOD /path" (no query); a test may
// replace one (a refused refresh, say). Every call is recorded.
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

import { closeServer, listenOnLoopback, originOf, readBody, sendJson } from './loopback.js';

const text64 = (text) => Buffer.from(text).toString('base64url');

function defaultRoutes() {
  return new Map([
    [
      'POST /token',
      () => ({
        json: {
          access_token: 'fresh-access-token',
          expires_in: 3600,
          token_type: 'Bearer',
        },
      }),
    ],
    [
      'GET /gmail/v1/users/me/messages',
      () => ({ json: { messages: [{ id: 'm1', threadId: 't1' }] } }),
    ],
    [
      'GET /gmail/v1/users/me/messages/m1',
      () => ({
        json: {
          id: 'm1',
          threadId: 't1',
          snippet: 'Lunch on Friday?',
          payload: {
            mimeType: 'multipart/alternative',
            headers: [
              { name: 'From', value: 'Alice <alice@example.com>' },
              { name: 'Subject', value: 'Lunch' },
              { name: 'Date', value: 'Tue, 14 Nov 2023 10:00:00 +0000' },
            ],
            parts: [
              {
                mimeType: 'text/html',
                body: { data: text64('<p>ignored html</p>') },
              },
              {
                mimeType: 'text/plain',
                body: { data: text64('Lunch on Friday? – Alice') },
              },
            ],
          },
        },
      }),
    ],
    ['POST /gmail/v1/users/me/drafts', () => ({ json: { id: 'd1', message: { id: 'm2' } } })],
    ['POST /gmail/v1/users/me/messages/send', () => ({ json: { id: 'm3', threadId: 't3' } })],
    [
      'GET /calendar/v3/calendars/primary/events',
      () => ({
        json: {
          items: [
            {
              id: 'e1',
              summary: 'Standup',
              start: { dateTime: '2023-11-15T09:00:00Z' },
              end: { dateTime: '2023-11-15T09:15:00Z' },
            },
          ],
        },
      }),
    ],
    [
      'POST /calendar/v3/calendars/primary/events',
      (call) => ({ json: { id: 'e2', ...JSON.parse(call.body) } }),
    ],
    [
      'PATCH /calendar/v3/calendars/primary/events/e1',
      (call) => ({
        json: { id: 'e1', summary: 'Standup', ...JSON.parse(call.body) },
      }),
    ],
    [
      'GET /drive/v3/files',
      () => ({
        json: {
          files: [
            {
              id: 'f1',
              name: 'Budget 2024',
              mimeType: 'application/vnd.google-apps.spreadsheet',
            },
          ],
        },
      }),
    ],
  ]);
}

export async function startFakeGoogle() {
  const calls = [];
  const routes = defaultRoutes();

  async function answer(req, res) {
    const url = new URL(req.url ?? '/', 'http://fake');
    const call = {
      method: req.method ?? '',
      path: url.pathname,
      query: url.searchParams,
      authorization: req.headers.authorization,
      body: await readBody(req),
    };
    calls.push(call);
    const route = routes.get(`${call.method} ${call.path}`);
    const reply = route
      ? route(call)
      : {
          status: 404,
          json: {
            error: {
              code: 404,
              message: `No route ${call.method} ${call.path}`,
            },
          },
        };
    sendJson(res, reply.status ?? 200, reply.json);
  }

  const server = await listenOnLoopback(answer);
  const origin = originOf(server);
  const tokenUri = `${origin}/token`;
  return {
    origin,
    tokenUri,
    calls,
    routes,
    callsTo: (method, pathname) =>
      calls.filter((call) => call.method === method && call.path === pathname),
    writeCredentialsDir: (overrides) => writeCredentialsDir(tokenUri, overrides),
    close: () => closeServer(server),
  };
}

/**
 * A credentials folder holding one Workspace file, laid out as the host writes
 * it, whose access token has expired, so the first call refreshes it here.
 */
async function writeCredentialsDir(tokenUri, overrides = {}) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'quenvar-creds-'));
  const credentials = {
    client_id: 'client-id.apps.googleusercontent.com',
    client_secret: 'client-secret-value',
    expiry: '2020-01-01T00:00:00.000000',
    refresh_token: 'stored-refresh-token',
    scopes: [
      'https://www.googleapis.com/auth/gmail.modify',
      'https://www.googleapis.com/auth/calendar',
    ],
    token: 'stale-access-token',
    token_uri: tokenUri,
    ...overrides,
  };
  await writeFile(path.join(dir, 'user@example.com.json'), JSON.stringify(credentials, null, 2), {
    mode: 0o600,
  });
  return { dir, remove: () => rm(dir, { recursive: true, force: true }) };
}
