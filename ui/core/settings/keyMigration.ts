import { storeKey } from '../secrets/keyVault';
import { holdKey, isSubmitted, KEY_FIELDS, ownerOf, storedKey, type KeyField } from './heldKeys';
import { keyIdFor } from './keyIds';
import { forgetStoredKeys, getStoredRecord } from './store';

// Older versions kept the API keys in the stored settings record, in clear
// text. At start the page hands them to the host and empties those fields;
// a key the host could not take stays where it was, so that nothing is lost,
// and the next start tries again.

const stillStored = (reason: string) =>
  `Your API keys are still in Quenvar's local storage, where other programs can read them: ` +
  `moving them to the keyring failed (${reason}). Quenvar tries again at its next start.`;

const reasonOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/**
 * Moves the keys of the stored record to the host. Answers what to tell the
 * user when some stay in local storage, else null. A key that was only typed,
 * never submitted, is not kept by the host: this page holds it while it runs.
 */
export async function moveStoredKeysToHost(): Promise<string | null> {
  const record = getStoredRecord();
  if (record === null) return null;
  const moved: Partial<Record<KeyField, string>> = {};
  let failure: string | null = null;
  for (const field of KEY_FIELDS) {
    const value = storedKey(field, record);
    if (value === '') continue;
    const submitted = isSubmitted(field, record);
    try {
      if (submitted) await storeKey(keyIdFor(field, record), value);
      holdKey(field, { owner: ownerOf(field, record), value, submitted });
      moved[field] = value;
    } catch (error) {
      failure ??= reasonOf(error).replace(/\.$/, '');
    }
  }
  forgetStoredKeys(moved);
  if (failure !== null) console.error('[ui] Keys left in local storage:', failure);
  return failure === null ? null : stillStored(failure);
}
