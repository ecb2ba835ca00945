import { createHmac } from 'node:crypto';

import { installFakeHost, removeFakeHost } from '../hostTesting';
import type { Send } from '../secrets/sidecarProof';
import { forgetSidecarToken } from '../sidecar';
import { NotOurSidecarError, notOurSidecarMessage, requestSidecar } from './sidecarRequest';

// A chat request goes only to a server that proves it is the sidecar the
// host started; anything else gets no request at all.

const SERVER = 'http://127.0.0.1:8765';
const PROOF_KEY = 'c0ffee5ecret0fth1slaunch';
let proofKey: unknown;

beforeEach(() => {
  forgetSidecarToken();
  proofKey = PROOF_KEY;
  vi.stubGlobal('window', {});
  installFakeHost(async (command) => (command === 'get_sidecar_proof_key' ? proofKey : null));
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => {
  removeFakeHost();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** A server that proves itself with `secret` (none: no proof header). */
function serverKnowing(secret: string | null) {
  const asked: string[] = [];
  const send: Send = async (url, init) => {
    asked.push(url);
    const nonce = (init.headers as Record<string, string>)['X-Quenvar-Nonce'];
    const proof = secret && createHmac('sha256', secret).update(nonce).digest('hex');
    return new Response('{"ok":true}', { headers: proof ? { 'X-Quenvar-Proof': proof } : {} });
  };
  return { asked, send };
}

async function ask(send: Send) {
  const post = vi.fn(async () => new Response('data: {}\n'));
  const signal = new AbortController().signal;
  const outcome = await requestSidecar(post, { serverUrl: SERVER, signal, send }).then(
    (reply) => reply.status,
    (error: unknown) => error,
  );
  return { post, outcome };
}

it('sends the request once the server proved itself, checking again each time', async () => {
  const ours = serverKnowing(PROOF_KEY);
  for (let i = 0; i < 2; i++) {
    const { post, outcome } = await ask(ours.send);
    expect(outcome).toBe(200);
    expect(post).toHaveBeenCalledOnce();
  }
  expect(ours.asked).toEqual([`${SERVER}/health`, `${SERVER}/health`]);
});

it.each([
  ['gives no proof', null],
  ['proves another secret', 'the secret of another launch'],
])(
  'sends nothing to a server that %s, and says another program holds the port',
  async (_what, secret) => {
    const { post, outcome } = await ask(serverKnowing(secret).send);
    expect(post).not.toHaveBeenCalled();
    expect(outcome).toBeInstanceOf(NotOurSidecarError);
    expect((outcome as Error).message).toBe(notOurSidecarMessage(SERVER));
    expect((outcome as Error).message).toMatch(
      /^Another program answers on 127\.0\.0\.1:8765 instead of Quenvar's assistant, so the question was not sent/,
    );
  },
);

it('checks nothing where the host has no proof key (an older host, a plain browser)', async () => {
  proofKey = null;
  const unchecked = serverKnowing(null);
  const { post, outcome } = await ask(unchecked.send);
  expect(outcome).toBe(200);
  expect(post).toHaveBeenCalledOnce();
  expect(unchecked.asked).toEqual([]);
});
