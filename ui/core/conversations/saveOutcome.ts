// Whether a write to local storage took. Saves report their failure instead
// of only logging it, so the user can be told that something was not kept.

export type SaveOutcome =
  | { saved: true }
  | {
      saved: false;
      /** The storage area has no room left. */
      full: boolean;
      error: unknown;
    };

export const SAVED: SaveOutcome = Object.freeze({ saved: true });

/** WebKit and the test DOM both throw a DOMException of this name when the quota is used up. */
export function isStorageFull(error: unknown): boolean {
  return (
    typeof error === 'object' &&
    error !== null &&
    'name' in error &&
    error.name === 'QuotaExceededError'
  );
}

export const saveFailed = (error: unknown): SaveOutcome => ({
  saved: false,
  full: isStorageFull(error),
  error,
});
