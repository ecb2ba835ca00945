// A host bridge for tests: every command goes to `invoke`; app-wide events do
// nothing; focus listeners are collected so a test can change the focus.

export type InvokeFn = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

export interface FakeHost {
  /** Tells the page's focus listeners that its window gained or lost the focus. */
  setFocus(focused: boolean): void;
  focusListenerCount(): number;
}

export function installFakeHost(invoke: InvokeFn): FakeHost {
  const focusListeners = new Set<(focused: boolean) => void>();
  window.__QUENVAR_BRIDGE__ = {
    invoke,
    listen: async () => async () => {},
    emit: async () => undefined,
    emitTo: async () => undefined,
    onFocusChanged: (callback) => {
      focusListeners.add(callback);
      return () => focusListeners.delete(callback);
    },
  };
  return {
    setFocus: (focused) => focusListeners.forEach((listener) => listener(focused)),
    focusListenerCount: () => focusListeners.size,
  };
}

export function removeFakeHost(): void {
  delete window.__QUENVAR_BRIDGE__;
}
