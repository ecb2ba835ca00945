import { createHmac } from 'node:crypto';

import { newNonce, proofMatches, provesSecret, type Send } from './sidecarProof';

// The page's side of the proof, against MACs made by Node's own HMAC.

const SECRET = 'a3f1c9e7b5d2046a8c1e3f5b7d9a2c4e6f8b0d2a4c6e8f0b2d4a6c8e0f2b4d6a';
const mac = (secret: string, nonce: string) =>
  createHmac('sha256', secret).update(nonce, 'utf8').digest('hex');

describe('proofMatches', () => {
  const nonce = newNonce();
  const older = newNonce();

  it.each([
    ['the MAC under the secret', mac(SECRET, nonce), true],
    ['the same in upper case', mac(SECRET, nonce).toUpperCase(), true],
    ['a MAC under another secret', mac(`${SECRET}0`, nonce), false],
    ['a proof replayed from an older nonce', mac(SECRET, older), false],
    ['no proof header', null, false],
    ['an empty header', '', false],
    ['a truncated MAC', mac(SECRET, nonce).slice(0, 63), false],
    ['the secret itself', SECRET, false],
  ])('%s: %s', async (_what, proof, expected) => {
    expect(await proofMatches(SECRET, nonce, proof)).toBe(expected);
  });

  it('makes a new 32-byte nonce each time', () => {
    expect(nonce).toMatch(/^[0-9a-f]{64}$/);
    expect(nonce).not.toBe(older);
  });
});

describe('provesSecret', () => {
  /** A server that answers the proof request with `answer` of the nonce it got. */
  function server(answer: (nonce: string) => string | null) {
    const asked: { url: string; init: RequestInit }[] = [];
    const send: Send = async (url, init) => {
      asked.push({ url, init });
      const nonce = (init.headers as Record<string, string>)['X-Quenvar-Nonce'];
      const proof = answer(nonce);
      return new Response('{"ok":true}', { headers: proof ? { 'X-Quenvar-Proof': proof } : {} });
    };
    return { asked, send };
  }
  const signal = new AbortController().signal;

  it('asks /health with a nonce and nothing else, and accepts only the right MAC', async () => {
    const ours = server((nonce) => mac(SECRET, nonce));
    expect(await provesSecret('http://127.0.0.1:8765', SECRET, ours.send, signal)).toBe(true);
    expect(ours.asked[0].url).toBe('http://127.0.0.1:8765/health');
    expect(ours.asked[0].init.method).toBe('GET');
    expect(Object.keys(ours.asked[0].init.headers as object)).toEqual(['X-Quenvar-Nonce']);

    const other = server((nonce) => mac('another secret', nonce));
    expect(await provesSecret('http://127.0.0.1:8765', SECRET, other.send, signal)).toBe(false);
  });

  it('refuses a server that replays the proof it saw for an earlier nonce', async () => {
    let seen: string | null = null;
    const replaying = server((nonce) => (seen ??= mac(SECRET, nonce)));
    expect(await provesSecret('http://x', SECRET, replaying.send, signal)).toBe(true);
    expect(await provesSecret('http://x', SECRET, replaying.send, signal)).toBe(false);
  });
});
