import type { AppSettings } from './types';

// The page's copy of the settings' API keys. The stored record holds no key:
// local storage is a plain file that any program of the user can read and
// that backups carry away. It says which keys exist (`isApiKeySubmitted`,
// `isOpenAiApiKeySubmitted`); the keys themselves are kept by the host
// (../secrets/keyVault.ts) and held here while the page runs. The records
// this page reads carry the keys held here, so that the readers that need a
// key at once (the chat request, voice input) find it where they always did.

export type KeyField = 'apiKey' | 'openAiApiKey';
export const KEY_FIELDS: readonly KeyField[] = ['apiKey', 'openAiApiKey'];

type SettingsRecord = Partial<AppSettings>;

export interface HeldKey {
  /** The provider a chat key belongs to; '' for the speech-to-text key. */
  owner: string;
  value: string;
  /** Confirmed by the user, so the host keeps it; else only typed in this page. */
  submitted: boolean;
}

const held: Record<KeyField, HeldKey | null> = { apiKey: null, openAiApiKey: null };
let changes = 0;

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/** Whom the record's key in `field` belongs to (see HeldKey.owner). */
export const ownerOf = (field: KeyField, record: SettingsRecord): string =>
  field === 'apiKey' ? text(record.selectedProvider) : '';

export const isSubmitted = (field: KeyField, record: SettingsRecord): boolean =>
  (field === 'apiKey' ? record.isApiKeySubmitted : record.isOpenAiApiKeySubmitted) === true;

/** The key in `field` as local storage has it (only an older version wrote one). */
export const storedKey = (field: KeyField, record: SettingsRecord | null): string =>
  text(record?.[field]);

/** The key held for `field` of `record`, or '' when none is held for its owner. */
export function heldKey(field: KeyField, record: SettingsRecord): string {
  const key = held[field];
  return key !== null && key.owner === ownerOf(field, record) ? key.value : '';
}

/**
 * `record` with its keys: a key still in local storage (left by an older
 * version, not moved yet) as it is, else the one held here.
 */
export function withHeldKeys<T extends SettingsRecord>(record: T): T {
  const result = { ...record };
  for (const field of KEY_FIELDS) {
    result[field] = storedKey(field, record) || heldKey(field, record);
  }
  return result;
}

/** Holds `key` for `field` (null: none). */
export function holdKey(field: KeyField, key: HeldKey | null): void {
  changes++;
  held[field] = key;
}

/** Takes the keys of a record this page saves as the ones it holds. */
export function holdKeysOf(record: SettingsRecord): void {
  for (const field of KEY_FIELDS) {
    const value = text(record[field]);
    holdKey(
      field,
      value
        ? { owner: ownerOf(field, record), value, submitted: isSubmitted(field, record) }
        : null,
    );
  }
}

/** Counts the changes to the held keys: a host read that began before one must not undo it. */
export const heldKeyChanges = (): number => changes;

/**
 * What the host answered for the submitted keys of `record`, which another
 * window may have changed: a field left out was not asked (or could not be
 * read), null means the host has no key. A key held for a field that is no
 * longer submitted, or for another provider, is let go; one merely typed in
 * this page stays.
 */
export function takeHostKeys(
  record: SettingsRecord,
  found: Partial<Record<KeyField, string | null>>,
): void {
  for (const field of KEY_FIELDS) {
    const owner = ownerOf(field, record);
    const answer = found[field];
    if (isSubmitted(field, record)) {
      if (answer !== undefined)
        held[field] = answer ? { owner, value: answer, submitted: true } : null;
      continue;
    }
    const current = held[field];
    if (current !== null && (current.submitted || current.owner !== owner)) held[field] = null;
  }
}

/**
 * The key fields to write for `record` over the stored record: empty, except
 * a key an older version stored that `record` leaves as it was. That one
 * stays until the host has taken it (keyMigration.ts), so nothing is lost.
 */
export function keyFieldsToStore(
  record: SettingsRecord,
  stored: SettingsRecord | null,
): Pick<AppSettings, KeyField> {
  const kept = (field: KeyField) => {
    const old = storedKey(field, stored);
    return old !== '' && text(record[field]) === old ? old : '';
  };
  return { apiKey: kept('apiKey'), openAiApiKey: kept('openAiApiKey') };
}

/** Lets every held key go (tests). */
export function forgetHeldKeys(): void {
  held.apiKey = null;
  held.openAiApiKey = null;
  changes++;
}
