// The page's way to the native host: commands, app-wide events, the current
// window's focus, the opener and the update check.
//
// Outside the host (a plain browser, tests) there is no bridge: every call
// logs a warning naming what was asked and yields nothing.

export type UnlistenFn = () => void;

export interface HostEvent<T> {
  event: string;
  payload: T;
}

interface Bridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(
    event: string,
    callback: (event: HostEvent<unknown>) => void,
  ): Promise<() => Promise<void>>;
  emit(event: string, payload?: unknown): Promise<unknown>;
  emitTo(target: string, event: string, payload?: unknown): Promise<unknown>;
  onFocusChanged(callback: (focused: boolean) => void): () => void;
}

declare global {
  interface Window {
    __QUENVAR_BRIDGE__?: Bridge;
  }
}

function bridge(): Bridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__QUENVAR_BRIDGE__;
}

function missing(what: string): void {
  console.warn(`[ui] No host bridge: ${what} was not run`);
}

export function isInsideHost(): boolean {
  return bridge() !== undefined;
}

/**
 * Runs a host command. Rejects with the command's error text.
 * Without the host it resolves to undefined.
 */
export async function invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  const b = bridge();
  if (!b) {
    missing(`command "${command}"`);
    return undefined as T;
  }
  return (await b.invoke(command, args)) as T;
}

/** Listens for an app-wide event; resolves to the function that stops listening. */
export async function listen<T>(
  event: string,
  handler: (event: HostEvent<T>) => void,
): Promise<UnlistenFn> {
  const b = bridge();
  if (!b) {
    missing(`listen "${event}"`);
    return () => {};
  }
  const stop = await b.listen(event, handler as (event: HostEvent<unknown>) => void);
  return () => {
    stop().catch((error: unknown) => console.error('[ui] Failed to stop listening:', error));
  };
}

export async function emit(event: string, payload?: unknown): Promise<void> {
  const b = bridge();
  if (!b) return missing(`emit "${event}"`);
  await b.emit(event, payload);
}

export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  const b = bridge();
  if (!b) return missing(`emit "${event}" to "${target}"`);
  await b.emitTo(target, event, payload);
}

/** Calls back with true or false whenever the current window gains or loses the focus. */
export async function onFocusChanged(handler: (focused: boolean) => void): Promise<UnlistenFn> {
  const b = bridge();
  if (!b) {
    missing('focus listener');
    return () => {};
  }
  return b.onFocusChanged(handler);
}

/** Opens an http(s), mailto or tel address in the system's default handler. */
export async function openUrl(url: string): Promise<void> {
  await invoke<void>('opener.open_url', { url });
}

export interface UpdateCheck {
  available: boolean;
  currentVersion: string;
  version: string;
}

/** Asks the configured release feed whether a newer version exists. */
export async function checkForUpdate(): Promise<UpdateCheck | undefined> {
  return invoke<UpdateCheck | undefined>('updater.check');
}
