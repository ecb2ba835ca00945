import { MemoryStorage } from '../core/memoryStorage';

// What the engine expects from a webview, for running it under Node: local
// storage in memory, and a host bridge that answers every command at once.

const quietBridge = {
  invoke: async () => undefined,
  listen: async () => async () => {},
  emit: async () => undefined,
  emitTo: async () => undefined,
  onFocusChanged: () => () => {},
};

export function installWebviewShims(): void {
  if (typeof globalThis.localStorage === 'undefined') {
    Object.assign(globalThis, { localStorage: new MemoryStorage() });
  }
  if (typeof globalThis.window === 'undefined') {
    Object.assign(globalThis, { window: { __QUENVAR_BRIDGE__: quietBridge } });
  }
}

/** Runs `callback` in a later task, as the network would deliver the next chunk. */
export function nextTask(): Promise<void> {
  const immediate = (globalThis as { setImmediate?: (callback: () => void) => void }).setImmediate;
  return new Promise((resolve) => (immediate ? immediate(resolve) : setTimeout(resolve, 0)));
}
