// Local-storage helpers shared by the stores: reading JSON values and keeping
// a copy of a value that can no longer be read before it is overwritten.

export type StoredJson =
  | { kind: 'absent' }
  | { kind: 'readable'; value: unknown }
  | { kind: 'unreadable'; raw: string; error: unknown };

/** Reads and parses `key`. `accepts` decides whether a parsed value has the expected shape. */
export function readStoredJson(key: string, accepts: (value: unknown) => boolean): StoredJson {
  const raw = localStorage.getItem(key);
  if (raw === null) return { kind: 'absent' };
  try {
    const value: unknown = JSON.parse(raw);
    if (!accepts(value))
      return { kind: 'unreadable', raw, error: new Error(`unexpected value under "${key}"`) };
    return { kind: 'readable', value };
  } catch (error) {
    return { kind: 'unreadable', raw, error };
  }
}

export const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export const backupKey = (key: string, time: number) => `${key}_backup_${time}`;

/**
 * When the value under `key` cannot be read as it is (`accepts` refuses it:
 * not JSON, the wrong shape, or records a reader had to skip or repair),
 * copies it to "<key>_backup_<ms>" so that the next write does not destroy
 * what the user had. Returns the backup key, if one was written.
 */
export function keepUnreadableCopy(
  key: string,
  accepts: (value: unknown) => boolean,
  now: number = Date.now(),
): string | undefined {
  let stored: StoredJson;
  try {
    stored = readStoredJson(key, accepts);
  } catch (error) {
    console.error(`[ui] Could not read "${key}" before replacing it:`, error);
    return undefined;
  }
  if (stored.kind !== 'unreadable') return undefined;
  const target = backupKey(key, now);
  try {
    localStorage.setItem(target, stored.raw);
    console.warn(`[ui] "${key}" could not be read as it was; kept as "${target}"`);
    return target;
  } catch (error) {
    console.error(`[ui] Could not keep unreadable "${key}" before replacing it:`, error);
    return undefined;
  }
}
