// @vitest-environment jsdom
import { installFakeHost, removeFakeHost } from '../hostTesting';
import { forgetSidecarToken } from '../sidecar';
import { pingDesignRelay, postDesign } from './relay';

const headersOf = (send: { mock: { calls: [string, RequestInit][] } }) =>
  send.mock.calls.map(([url, init]) => [url, init.headers]);

beforeEach(() => forgetSidecarToken());
afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
});

describe('the design relay', () => {
  it.each([
    ['with the token when the host has one', 'tok', { 'X-Quenvar-Token': 'tok' }],
    ['without a token header when it has none', null, {}],
  ])('posts to both addresses and pings %s', async (_name, token, tokenHeader) => {
    installFakeHost(async (command) => (command === 'get_sidecar_token' ? token : null));
    const post = vi.fn(
      async (_url: string, _init: RequestInit) => new Response(null, { status: 204 }),
    );
    await postDesign({ theme: 'dark' }, post as unknown as typeof fetch);
    expect(headersOf(post)).toEqual([
      ['http://127.0.0.1:8765/design', { 'Content-Type': 'application/json', ...tokenHeader }],
      ['http://localhost:8765/design', { 'Content-Type': 'application/json', ...tokenHeader }],
    ]);
    expect(post.mock.calls[0][1]).toMatchObject({ body: '{"theme":"dark"}', keepalive: true });

    const ping = vi.fn(async (_url: string, _init: RequestInit) => new Response('ok'));
    await expect(pingDesignRelay(ping as unknown as typeof fetch)).resolves.toBe(true);
    expect(headersOf(ping)).toEqual([['http://127.0.0.1:8765/design/ping', tokenHeader]]);
  });

  it('asks the host by name only when the loopback address fails, and ignores post failures', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const down = vi.fn(async () => Promise.reject(new TypeError('Failed to fetch')));
    await expect(postDesign({ accent: 'rainbow' }, down)).resolves.toBeUndefined();
    await expect(pingDesignRelay(down)).resolves.toBe(false);
    const refused = vi.fn(
      async (url: string) => new Response(null, { status: url.includes('127') ? 403 : 200 }),
    );
    await expect(pingDesignRelay(refused as typeof fetch)).resolves.toBe(true);
    expect(refused.mock.calls.map(([url]) => url)).toEqual([
      'http://127.0.0.1:8765/design/ping',
      'http://localhost:8765/design/ping',
    ]);
  });
});
