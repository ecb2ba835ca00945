// @vitest-environment node
import {
  startFakeAccountsBackend,
  type FakeAccountsBackend,
} from '../../../e2e/fakeAccountsBackend.mjs';
import { accountsBackend, type AccountsBackend } from './backend';
import { createAccountsClient } from './client';
import { MemoryStorage } from '../memoryStorage';

// The end-to-end tests stand in for the hosted backend with a loopback fake.
// These run the real client through the app's own backend calls against that
// fake, so a client that asks differently (paths, headers, answers) fails here.

let fake: FakeAccountsBackend;
let backend: AccountsBackend;

beforeEach(async () => {
  // The client builds its (unused) realtime socket's class at creation; Node
  // 20 has none of its own.
  vi.stubGlobal('WebSocket', class {});
  fake = await startFakeAccountsBackend();
  const client = createAccountsClient({ url: fake.url, key: fake.key }, new MemoryStorage());
  backend = accountsBackend(client, 'https://quenvar.example/auth/confirmed');
});
afterEach(async () => {
  vi.unstubAllGlobals();
  await fake.close();
});

describe('the fake accounts backend, through the real client', () => {
  it('signs up without a session, then signs in, reads and updates the own profile, and signs out', async () => {
    const events: string[] = [];
    const stop = backend.onAuthStateChange((event) => events.push(event));

    const signedUp = (await backend.signUp('ada@example.com', 'secret-1', {
      full_name: 'Ada Lovelace',
      phone: '+44 1',
    })) as { session: unknown; user: { email: string } };
    expect(signedUp.session).toBeNull();
    expect(signedUp.user.email).toBe('ada@example.com');
    expect(await backend.getCurrentUser()).toBeNull();

    await backend.signIn('ada@example.com', 'secret-1');
    const user = await backend.getCurrentUser();
    expect(user?.email).toBe('ada@example.com');

    const profile = await backend.getProfile(user!.id);
    expect(profile).toMatchObject({ id: user!.id, full_name: 'Ada Lovelace', phone: '+44 1' });

    const updated = await backend.updateProfile(user!.id, { bio: 'Analyst', theme: 'dark' });
    expect(updated).toMatchObject({ bio: 'Analyst', theme: 'dark', phone: '+44 1' });

    await backend.signOut();
    expect(await backend.getCurrentUser()).toBeNull();
    await vi.waitFor(() =>
      expect(events).toEqual(expect.arrayContaining(['SIGNED_IN', 'SIGNED_OUT'])),
    );
    stop();

    const calls = fake.requests.map(({ method, path }) => `${method} ${path}`);
    expect(calls).toEqual(
      expect.arrayContaining([
        'POST /auth/v1/signup',
        'POST /auth/v1/token',
        'GET /auth/v1/user',
        'GET /rest/v1/profiles',
        'PATCH /rest/v1/profiles',
        'POST /auth/v1/logout',
      ]),
    );
    // The confirmation link opens in a browser: it leads to a web page.
    expect(fake.requests.find((r) => r.path === '/auth/v1/signup')?.query).toBe(
      `?redirect_to=${encodeURIComponent('https://quenvar.example/auth/confirmed')}`,
    );
  });

  it("carries the backend's messages: a wrong password, a taken address, another user's row", async () => {
    const other = fake.addUser('bob@example.com', 'bobs-secret');
    fake.addUser('ada@example.com', 'secret-1');

    await expect(backend.signIn('ada@example.com', 'wrong')).rejects.toThrow(
      'Invalid login credentials',
    );
    await expect(backend.signUp('ada@example.com', 'x-secret', {})).rejects.toThrow(
      'User already registered',
    );

    await backend.signIn('ada@example.com', 'secret-1');
    await expect(backend.getProfile(other.id)).rejects.toThrow(
      'JSON object requested, multiple (or no) rows returned',
    );
    await expect(backend.updateProfile(other.id, { bio: 'mine now' })).rejects.toThrow();
    expect(fake.profiles.get(other.id)?.bio).toBeNull();
  });
});
