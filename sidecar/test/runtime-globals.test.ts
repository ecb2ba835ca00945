import assert from 'node:assert/strict';
import { Blob } from 'node:buffer';
import { describe, it } from 'node:test';
import { installRuntimeGlobals } from '../src/runtime-globals.js';

describe('runtime globals', () => {
  it('are in place on this Node, whatever its version', async () => {
    const digest = await globalThis.crypto.subtle.digest('SHA-256', new Uint8Array([1]));
    assert.equal(digest.byteLength, 32);
    const file = new File(['hello'], 'a.txt', { type: 'text/plain' });
    assert.ok(file instanceof Blob);
    assert.equal(file.name, 'a.txt');
  });

  it('fills only what is missing and keeps what the runtime has', () => {
    const ownCrypto = {};
    const target: Record<string, unknown> = { crypto: ownCrypto };
    const sources = { crypto: { from: 'node:crypto' }, File: class FromBuffer {} };
    assert.deepEqual(installRuntimeGlobals(target, sources), ['File']);
    assert.equal(target.crypto, ownCrypto);
    assert.equal(target.File, sources.File);
    assert.deepEqual(installRuntimeGlobals(target, sources), []);
  });

  it('stands in a Blob with a name and a date where node:buffer has no File', async () => {
    const target: Record<string, unknown> = {};
    assert.deepEqual(installRuntimeGlobals(target, { crypto: {}, File: undefined }), [
      'crypto',
      'File',
    ]);
    const StandIn = target.File as typeof File;
    const file = new StandIn(['ab', 'c'], 'notes.txt', { type: 'text/plain', lastModified: 7 });
    assert.ok(file instanceof Blob);
    assert.ok(file instanceof StandIn);
    assert.deepEqual(
      [file.name, file.type, file.lastModified, file.size],
      ['notes.txt', 'text/plain', 7, 3],
    );
    assert.equal(await file.text(), 'abc');
  });
});
