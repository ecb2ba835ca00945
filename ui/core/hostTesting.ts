// A host bridge for tests: every command goes to `invoke`; events do nothing.

export type InvokeFn = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

export function installFakeHost(invoke: InvokeFn): void {
  window.__QUENVAR_BRIDGE__ = {
    invoke,
    listen: async () => async () => {},
    emit: async () => undefined,
    emitTo: async () => undefined,
    onFocusChanged: () => () => {},
  };
}

export function removeFakeHost(): void {
  delete window.__QUENVAR_BRIDGE__;
}
