import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import os from 'node:os';
import path from 'node:path';

export interface GoogleCall {
  method: string;
  path: string;
  query: URLSearchParams;
  authorization: string | undefined;
  body: string;
}

type Route = (call: GoogleCall) => { status?: number; json: unknown };

/**
 * Google's token endpoint and the Gmail, Calendar and Drive REST paths the
 * tools use, on 127.0.0.1. Routes are matched on "METHOD /path".
 */
export class FakeGoogle {
  readonly calls: GoogleCall[] = [];
  readonly routes = new Map<string, Route>();
  private readonly server = http.createServer((req, res) => void this.answer(req, res));

  static async start(): Promise<FakeGoogle> {
    const fake = new FakeGoogle();
    fake.installDefaults();
    await new Promise<void>((resolve) => fake.server.listen(0, '127.0.0.1', resolve));
    return fake;
  }

  get origin(): string {
    return `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  callsTo(method: string, pathname: string): GoogleCall[] {
    return this.calls.filter((c) => c.method === method && c.path === pathname);
  }

  async close(): Promise<void> {
    this.server.closeAllConnections();
    await new Promise<void>((resolve) => this.server.close(() => resolve()));
  }

  private async answer(req: http.IncomingMessage, res: http.ServerResponse) {
    const chunks: Buffer[] = [];
    for await (const chunk of req) chunks.push(chunk as Buffer);
    const url = new URL(req.url ?? '/', 'http://fake');
    const call: GoogleCall = {
      method: req.method ?? '',
      path: url.pathname,
      query: url.searchParams,
      authorization: req.headers.authorization,
      body: Buffer.concat(chunks).toString('utf8'),
    };
    this.calls.push(call);
    const route = this.routes.get(`${call.method} ${call.path}`);
    const reply = route
      ? route(call)
      : {
          status: 404,
          json: { error: { code: 404, message: `No route ${call.method} ${call.path}` } },
        };
    res.writeHead(reply.status ?? 200, { 'content-type': 'application/json' });
    res.end(JSON.stringify(reply.json));
  }

  private installDefaults() {
    this.routes.set('POST /token', () => ({
      json: { access_token: 'fresh-access-token', expires_in: 3600, token_type: 'Bearer' },
    }));
    this.routes.set('GET /gmail/v1/users/me/messages', () => ({
      json: { messages: [{ id: 'm1', threadId: 't1' }] },
    }));
    this.routes.set('GET /gmail/v1/users/me/messages/m1', () => ({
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
              body: { data: Buffer.from('<p>ignored html</p>').toString('base64url') },
            },
            {
              mimeType: 'text/plain',
              body: { data: Buffer.from('Lunch on Friday? – Alice').toString('base64url') },
            },
          ],
        },
      },
    }));
    this.routes.set('POST /gmail/v1/users/me/drafts', () => ({
      json: { id: 'd1', message: { id: 'm2' } },
    }));
    this.routes.set('POST /gmail/v1/users/me/messages/send', () => ({
      json: { id: 'm3', threadId: 't3' },
    }));
    this.routes.set('GET /calendar/v3/calendars/primary/events', () => ({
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
    }));
    this.routes.set('POST /calendar/v3/calendars/primary/events', (call) => ({
      json: { id: 'e2', ...JSON.parse(call.body) },
    }));
    this.routes.set('PATCH /calendar/v3/calendars/primary/events/e1', (call) => ({
      json: { id: 'e1', summary: 'Standup', ...JSON.parse(call.body) },
    }));
    this.routes.set('GET /drive/v3/files', () => ({
      json: {
        files: [
          { id: 'f1', name: 'Budget 2024', mimeType: 'application/vnd.google-apps.spreadsheet' },
        ],
      },
    }));
  }
}

/** A credentials directory holding one Workspace file, laid out as the host writes it. */
export async function writeCredentialsDir(
  tokenUri: string,
  overrides: Record<string, unknown> = {},
): Promise<{ dir: string; remove: () => Promise<void> }> {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'quenvar-creds-'));
  const doc = {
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
  await writeFile(path.join(dir, 'user@example.com.json'), JSON.stringify(doc, null, 2), {
    mode: 0o600,
  });
  return { dir, remove: () => rm(dir, { recursive: true, force: true }) };
}
