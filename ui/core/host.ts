// The page's way to the native host: commands, app-wide events and the
// current window's focus. The commands themselves, with their argument and
// result types, are in commands.ts.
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

/** Deeper arguments are refused: no command takes anything near as deep. */
export const MAX_ARGUMENT_DEPTH = 256;

const isBytes = (value: object) => value instanceof ArrayBuffer || ArrayBuffer.isView(value);

/**
 * Why `value` cannot travel to the host as JSON, or null when it can. The
 * webview does not answer a call whose arguments it cannot take, so these are
 * refused before sending. Bytes (typed arrays, array buffers) are fine: the
 * bridge sends them as Base64. Walks without recursion, so that any depth is
 * measured safely.
 */
function unsendable(value: unknown): string | null {
  // Each entry: a value and the containers above it (to tell a cycle from a
  // value that is merely shared).
  const pending: { value: unknown; depth: number; above: Set<object> }[] = [
    { value, depth: 0, above: new Set() },
  ];
  while (pending.length > 0) {
    const { value, depth, above } = pending.pop()!;
    switch (typeof value) {
      case 'function':
        return 'holds a function';
      case 'symbol':
        return 'holds a Symbol';
      case 'bigint':
        return 'holds a BigInt';
      case 'object':
        break;
      default:
        continue;
    }
    if (value === null || isBytes(value)) continue;
    if (above.has(value)) return 'holds a cycle';
    if (depth >= MAX_ARGUMENT_DEPTH) return `is nested more than ${MAX_ARGUMENT_DEPTH} levels deep`;
    const path = new Set(above).add(value);
    for (const child of Object.values(value))
      pending.push({ value: child, depth: depth + 1, above: path });
  }
  return null;
}

/** Rejects arguments that cannot be sent, naming the argument. */
function checkArguments(command: string, args: Record<string, unknown> | undefined): void {
  if (args === undefined) return;
  for (const [key, value] of Object.entries(args)) {
    const reason = unsendable(value);
    if (reason) throw new TypeError(`Arguments of ${command} cannot be sent: "${key}" ${reason}`);
  }
}

/**
 * Runs a host command. Rejects with the command's error text, or at once when
 * the arguments cannot be sent. Without the host it resolves to undefined.
 */
export async function invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  checkArguments(command, args);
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
