import { calendar } from '@googleapis/calendar';
import { drive } from '@googleapis/drive';
import { gmail } from '@googleapis/gmail';
import { OAuth2Client } from 'google-auth-library';
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { startFakeGoogle, type FakeGoogle } from 'quenvar-fake-services';

// The sidecar's tests and the end-to-end tests stand in for Google with one
// fake. These run Google's own client libraries against it, as the sidecar's
// tools build them, so a fake that answers a path those clients do not ask for,
// or in a shape they do not read, fails here.

describe('the fake Google, through the Google client libraries', () => {
  let google: FakeGoogle;
  let auth: OAuth2Client;
  const options = () => ({ auth, rootUrl: `${google.origin}/` });

  before(async () => {
    google = await startFakeGoogle();
  });
  after(() => google.close());
  beforeEach(() => {
    google.calls.length = 0;
    auth = new OAuth2Client({
      clientId: 'client-id',
      clientSecret: 'client-secret',
      endpoints: { oauth2TokenUrl: google.tokenUri },
    });
    auth.setCredentials({
      access_token: 'stale-access-token',
      refresh_token: 'stored-refresh-token',
      expiry_date: 1,
    });
  });

  it('refreshes an expired access token at its token endpoint, and the APIs get the new one', async () => {
    await gmail({ version: 'v1', ...options() }).users.messages.list({ userId: 'me' });

    const [refresh] = google.callsTo('POST', '/token');
    const form = new URLSearchParams(refresh!.body);
    assert.equal(form.get('grant_type'), 'refresh_token');
    assert.equal(form.get('refresh_token'), 'stored-refresh-token');
    assert.equal(
      google.callsTo('GET', '/gmail/v1/users/me/messages')[0]!.authorization,
      'Bearer fresh-access-token',
    );
  });

  it('answers each API call the tools make at the path its client asks for', async () => {
    const mail = gmail({ version: 'v1', ...options() });
    const events = calendar({ version: 'v3', ...options() });
    const files = drive({ version: 'v3', ...options() });
    const raw = Buffer.from('To: bob@example.com\r\n\r\nHi').toString('base64url');
    const cases: [string, () => Promise<{ data: any }>, (data: any) => unknown][] = [
      ['gmail list', () => mail.users.messages.list({ userId: 'me' }), (d) => d.messages[0].id],
      [
        'gmail read',
        () => mail.users.messages.get({ userId: 'me', id: 'm1', format: 'full' }),
        (d) => Buffer.from(d.payload.parts[1].body.data, 'base64url').toString(),
      ],
      [
        'gmail draft',
        () => mail.users.drafts.create({ userId: 'me', requestBody: { message: { raw } } }),
        (d) => d.message.id,
      ],
      [
        'gmail send',
        () => mail.users.messages.send({ userId: 'me', requestBody: { raw } }),
        (d) => d.id,
      ],
      [
        'calendar list',
        () => events.events.list({ calendarId: 'primary' }),
        (d) => d.items[0].summary,
      ],
      [
        'calendar insert',
        () => events.events.insert({ calendarId: 'primary', requestBody: { summary: 'Offsite' } }),
        (d) => [d.id, d.summary],
      ],
      [
        'calendar patch',
        () =>
          events.events.patch({
            calendarId: 'primary',
            eventId: 'e1',
            requestBody: { location: 'Room 2' },
          }),
        (d) => [d.summary, d.location],
      ],
      [
        'drive search',
        () => files.files.list({ q: "name contains 'budget'" }),
        (d) => d.files[0].name,
      ],
    ];
    const answers = [];
    for (const [name, call, read] of cases) answers.push([name, read((await call()).data)]);
    assert.deepEqual(answers, [
      ['gmail list', 'm1'],
      ['gmail read', 'Lunch on Friday? – Alice'],
      ['gmail draft', 'm2'],
      ['gmail send', 'm3'],
      ['calendar list', 'Standup'],
      ['calendar insert', ['e2', 'Offsite']],
      ['calendar patch', ['Standup', 'Room 2']],
      ['drive search', 'Budget 2024'],
    ]);
  });

  it('a path it does not serve is a 404 whose message the client carries', async () => {
    const mail = gmail({ version: 'v1', ...options() });
    await assert.rejects(mail.users.messages.get({ userId: 'me', id: 'missing' }), {
      status: 404,
      message: 'No route GET /gmail/v1/users/me/messages/missing',
    });
  });
});
