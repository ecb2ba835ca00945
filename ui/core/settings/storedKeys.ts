import { readKey } from '../secrets/keyVault';
import {
  heldKeyChanges,
  isSubmitted,
  KEY_FIELDS,
  storedKey,
  takeHostKeys,
  type KeyField,
} from './heldKeys';
import { keyIdFor } from './keyIds';
import { moveStoredKeysToHost } from './keyMigration';
import { STORAGE_KEYS } from './keys';
import { getStoredRecord } from './store';

// Getting the page's keys from the host: once at start, after moving what an
// older version left in local storage, and again whenever another window
// changes the stored record (it may have submitted or removed a key). What
// went wrong is kept for the quick settings to show.

export interface KeyProblems {
  /** Keys left in local storage because the host could not take them. */
  migration: string | null;
  /** Submitted keys the host could not give, or no longer has. */
  reading: string | null;
}

let problems: KeyProblems = { migration: null, reading: null };
let started: Promise<void> | null = null;
const listeners = new Set<() => void>();

function changed(change: Partial<KeyProblems>): void {
  problems = { ...problems, ...change };
  for (const listener of [...listeners]) listener();
}

export const keyProblems = (): KeyProblems => problems;

/** Calls `listener` whenever the held keys or the problems change; answers how to stop. */
export function onStoredKeysChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const NO_LONGER_KEPT =
  'A key you submitted is no longer in the keyring. Remove it and enter it again.';

/** Reads the submitted keys of the stored record from the host. */
export async function readKeysFromHost(): Promise<void> {
  const record = getStoredRecord();
  if (record === null) return;
  const since = heldKeyChanges();
  const found: Partial<Record<KeyField, string | null>> = {};
  let failure: string | null = null;
  for (const field of KEY_FIELDS) {
    // A key still in local storage is used from there until it is moved.
    if (!isSubmitted(field, record) || storedKey(field, record) !== '') continue;
    try {
      found[field] = await readKey(keyIdFor(field, record));
      if (found[field] === null) failure ??= NO_LONGER_KEPT;
    } catch (error) {
      failure ??= error instanceof Error ? error.message : String(error);
    }
  }
  // The user changed a key meanwhile: that is newer than what was read.
  if (heldKeyChanges() !== since) return;
  takeHostKeys(record, found);
  changed({ reading: failure });
}

function onStorage(event: StorageEvent): void {
  if (event.key === STORAGE_KEYS.SETTINGS) void readKeysFromHost();
}

/** The page's window, where there is one (core tests run without). */
const pageWindow = (): Window | undefined =>
  typeof window !== 'undefined' && typeof window.addEventListener === 'function'
    ? window
    : undefined;

async function start(): Promise<void> {
  pageWindow()?.addEventListener('storage', onStorage);
  changed({ migration: await moveStoredKeysToHost() });
  await readKeysFromHost();
}

/**
 * Resolves once the page holds the keys the host keeps for the stored record
 * (starting that on the first call). Never rejects: what failed is in
 * `keyProblems`.
 */
export function storedKeysReady(): Promise<void> {
  started ??= start().catch((error: unknown) => {
    console.error('[ui] Could not get the keys from the host:', error);
  });
  return started;
}

/** Starts afresh (tests). */
export function forgetStoredKeysState(): void {
  pageWindow()?.removeEventListener('storage', onStorage);
  started = null;
  problems = { migration: null, reading: null };
}
