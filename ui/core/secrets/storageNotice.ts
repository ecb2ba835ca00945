import { secretStorage } from '../commands';

// Where the host keeps the keys, told once: without a keyring they go to a
// private file, which the user should know about (it travels with backups of
// the data folder). Once dismissed, the notice stays away for good.

export const FILE_STORAGE_NOTICE =
  'Keys are stored in a private file because no keyring is available';

/** Local-storage key of the dismissal. */
export const FILE_NOTICE_DISMISSED_KEY = 'key_storage_notice_dismissed';

let answer: Promise<boolean> | undefined;

/** Whether the host keeps the keys in its file. Asked once per page; never rejects. */
function keptInFile(): Promise<boolean> {
  answer ??= secretStorage().then(
    (storage) => storage?.backend === 'file',
    (error: unknown) => {
      console.warn('[ui] The host did not say where it keeps keys:', error);
      return false;
    },
  );
  return answer;
}

function dismissed(): boolean {
  try {
    return localStorage.getItem(FILE_NOTICE_DISMISSED_KEY) !== null;
  } catch {
    return false;
  }
}

/** Whether the notice is due: keys go to the file, and the user has not dismissed it. */
export async function fileStorageNoticeDue(): Promise<boolean> {
  if (dismissed()) return false;
  return (await keptInFile()) && !dismissed();
}

export function dismissFileStorageNotice(): void {
  try {
    localStorage.setItem(FILE_NOTICE_DISMISSED_KEY, String(Date.now()));
  } catch (error) {
    console.error('[ui] Could not remember the dismissed notice:', error);
  }
}

/** Asks the host again (tests). */
export function forgetKeyStorage(): void {
  answer = undefined;
}
