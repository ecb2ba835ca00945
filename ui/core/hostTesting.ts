// A host bridge for tests: every command goes to `invoke`; listeners of
// app-wide events and of the focus are collected so that a test can announce
// an event or change the focus; the page's own events go nowhere.

import type { HostEvent } from './host';

export type InvokeFn = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

export interface FakeHost {
  /** Delivers an app-wide event from the host to the page's listeners. */
  announce(event: string, payload: unknown): void;
  /** Tells the page's focus listeners that its window gained or lost the focus. */
  setFocus(focused: boolean): void;
  focusListenerCount(): number;
}

export function installFakeHost(invoke: InvokeFn): FakeHost {
  const focusListeners = new Set<(focused: boolean) => void>();
  const eventListeners = new Set<{
    event: string;
    callback: (event: HostEvent<unknown>) => void;
  }>();
  window.__QUENVAR_BRIDGE__ = {
    invoke,
    listen: async (event, callback) => {
      const listener = { event, callback };
      eventListeners.add(listener);
      return async () => {
        eventListeners.delete(listener);
      };
    },
    emit: async () => undefined,
    emitTo: async () => undefined,
    onFocusChanged: (callback) => {
      focusListeners.add(callback);
      return () => focusListeners.delete(callback);
    },
  };
  return {
    announce(event, payload) {
      for (const listener of [...eventListeners]) {
        if (listener.event === event) listener.callback({ event, payload });
      }
    },
    setFocus: (focused) => focusListeners.forEach((listener) => listener(focused)),
    focusListenerCount: () => focusListeners.size,
  };
}

export function removeFakeHost(): void {
  delete window.__QUENVAR_BRIDGE__;
}
