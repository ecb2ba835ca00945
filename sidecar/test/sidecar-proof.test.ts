import assert from 'node:assert/strict';
import { createHmac, randomBytes } from 'node:crypto';
import http from 'node:http';
import { after, before, describe, it } from 'node:test';
import { proofOf } from '../src/http/sidecar-proof.js';
import { startTestApp, type TestApp } from './helpers/test-app.js';

const TOKEN = 'tok-5d1e9b3a7c2f4e60';
const PROOF_KEY = 'proof-8a4c1f7e3b9d2c65a0e4b7d1f3c9a2e6';
const APP_ORIGIN = 'quenvar://localhost';

interface Reply {
  status: number;
  headers: http.IncomingHttpHeaders;
}

function request(port: number, method: string, path: string, headers: Record<string, string>) {
  return new Promise<Reply>((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path, headers }, (res) => {
      res.resume();
      res.on('end', () => resolve({ status: res.statusCode ?? 0, headers: res.headers }));
    });
    req.on('error', reject);
    req.end();
  });
}

const freshNonce = () => randomBytes(32).toString('hex');

describe('proofOf', () => {
  it('is HMAC-SHA256 in hex (RFC 4231, case 2)', () => {
    assert.equal(
      proofOf('Jefe', 'what do ya want for nothing?'),
      '5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843',
    );
  });
});

describe('the proof of a sidecar started with a secret', () => {
  let sidecar: TestApp;
  before(async () => {
    sidecar = await startTestApp({
      QUENVAR_SIDECAR_TOKEN: TOKEN,
      QUENVAR_SIDECAR_PROOF_KEY: PROOF_KEY,
    });
  });
  after(() => sidecar.close());

  const health = (headers: Record<string, string>) =>
    request(sidecar.port, 'GET', '/health', { origin: APP_ORIGIN, ...headers });

  it('answers a nonce on /health with its MAC, without the token, readable by the page', async () => {
    const nonce = freshNonce();
    const reply = await health({ 'x-quenvar-nonce': nonce });
    assert.equal(reply.status, 200);
    const expected = createHmac('sha256', PROOF_KEY).update(nonce).digest('hex');
    assert.equal(reply.headers['x-quenvar-proof'], expected);
    assert.match(String(reply.headers['access-control-expose-headers']), /X-Quenvar-Proof/);
  });

  it('gives each nonce its own proof, which no other secret makes', async () => {
    const [first, second] = [freshNonce(), freshNonce()];
    const proofs = await Promise.all([first, second].map((n) => health({ 'x-quenvar-nonce': n })));
    const [a, b] = proofs.map((reply) => reply.headers['x-quenvar-proof']);
    assert.notEqual(a, b);
    // A proof seen for an old nonce proves nothing for a new one.
    assert.notEqual(a, proofOf(PROOF_KEY, second));
    assert.notEqual(a, proofOf(`${PROOF_KEY}x`, first));
  });

  it('gives no proof, and keeps asking for the token, without a nonce that could be ours', async () => {
    const cases: [string, Record<string, string>][] = [
      ['no nonce', {}],
      ['an empty nonce', { 'x-quenvar-nonce': '' }],
      ['a short nonce', { 'x-quenvar-nonce': 'abc' }],
      ['a nonce with other characters', { 'x-quenvar-nonce': `${freshNonce()}/=` }],
      ['an overlong nonce', { 'x-quenvar-nonce': 'a'.repeat(129) }],
    ];
    for (const [what, headers] of cases) {
      const reply = await health(headers);
      assert.equal(reply.status, 403, what);
      assert.equal(reply.headers['x-quenvar-proof'], undefined, what);
    }
  });

  it('proves itself only on /health: the token still guards the other routes', async () => {
    const nonce = { 'x-quenvar-nonce': freshNonce() };
    const ping = await request(sidecar.port, 'GET', '/design/ping', nonce);
    assert.equal(ping.status, 403);
    assert.equal(ping.headers['x-quenvar-proof'], undefined);
    const post = await request(sidecar.port, 'POST', '/health', nonce);
    assert.equal(post.status, 403);
  });

  it('lets the page send the nonce across origins', async () => {
    const reply = await request(sidecar.port, 'OPTIONS', '/health', {
      origin: APP_ORIGIN,
      'access-control-request-method': 'GET',
      'access-control-request-headers': 'x-quenvar-nonce',
    });
    assert.equal(reply.status, 204);
    assert.match(String(reply.headers['access-control-allow-headers']), /X-Quenvar-Nonce/);
  });

  it('refuses a proof request from an origin outside the app', async () => {
    const reply = await request(sidecar.port, 'GET', '/health', {
      origin: 'https://example.com',
      'x-quenvar-nonce': freshNonce(),
    });
    assert.equal(reply.status, 403);
    assert.equal(reply.headers['x-quenvar-proof'], undefined);
  });
});

describe('a sidecar started without a secret', () => {
  let sidecar: TestApp;
  before(async () => {
    sidecar = await startTestApp({ QUENVAR_SIDECAR_TOKEN: TOKEN });
  });
  after(() => sidecar.close());

  it('proves nothing, so a page that expects a proof does not trust it', async () => {
    const reply = await request(sidecar.port, 'GET', '/health', {
      'x-quenvar-nonce': freshNonce(),
      'x-quenvar-token': TOKEN,
    });
    assert.equal(reply.status, 200);
    assert.equal(reply.headers['x-quenvar-proof'], undefined);
  });
});
