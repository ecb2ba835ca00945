// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';

import { removeFakeHost } from './hostTesting';
import { sidecarReady, watchSidecarStatus, type SidecarStatus } from './sidecarStatus';

// A bridge whose sidecar status the test sets and announces.
function installHost(initial: unknown, options: { noCommand?: boolean } = {}) {
  const listeners = new Set<(event: { event: string; payload: unknown }) => void>();
  window.__QUENVAR_BRIDGE__ = {
    invoke: async (command) => {
      if (command !== 'get_sidecar_status' || options.noCommand) {
        throw new Error(`Command ${command} not found`);
      }
      return initial;
    },
    listen: async (_event, callback) => {
      listeners.add(callback);
      return async () => {
        listeners.delete(callback);
      };
    },
    emit: async () => undefined,
    emitTo: async () => undefined,
    onFocusChanged: () => () => {},
  };
  return (payload: unknown) =>
    listeners.forEach((send) => send({ event: 'sidecar-status', payload }));
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('the sidecar status', () => {
  afterEach(removeFakeHost);

  it('reports the current status, then each step, and a question waits until ready', async () => {
    const announce = installHost({ state: 'preparing', step: 'Installing', message: '' });
    const seen: SidecarStatus[] = [];
    const stop = watchSidecarStatus((status) => seen.push(status));
    let ready = false;
    const waiting = sidecarReady().then(() => (ready = true));
    await flush();
    announce({ state: 'preparing', step: 'Building the assistant', message: '' });
    await flush();
    expect(ready).toBe(false);
    announce({ state: 'ready', step: '', message: '' });
    await waiting;
    expect(seen.map((status) => status.step || status.state)).toEqual([
      'Installing',
      'Building the assistant',
      'ready',
    ]);
    stop();
  });

  it('fails a waiting question with the reason when the sidecar cannot run', async () => {
    installHost({ state: 'unavailable', step: '', message: 'The assistant needs Node.js.' });
    await expect(sidecarReady()).rejects.toThrow('The assistant needs Node.js.');
  });

  it.each([
    [{ state: 'preparing', step: 'Starting', restarting: true }, 'preparing', true],
    [{ state: 'preparing', step: 'Installing' }, 'preparing', false],
    [{ state: 'preparing', restarting: 'yes' }, 'preparing', false],
    // Only a sidecar being started again is restarting.
    [{ state: 'ready', restarting: true }, 'ready', false],
    [{ state: 'unavailable', message: 'Gave up.', restarting: true }, 'unavailable', false],
  ])('reads %j as %s, restarting: %s', async (payload, state, restarting) => {
    installHost(payload);
    const seen: SidecarStatus[] = [];
    const stop = watchSidecarStatus((status) => seen.push(status));
    await flush();
    expect(seen).toMatchObject([{ state, restarting }]);
    stop();
  });

  it('counts a host without the command as ready', async () => {
    installHost(null, { noCommand: true });
    await expect(sidecarReady()).resolves.toBeUndefined();
  });
});
