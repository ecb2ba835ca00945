import { deleteSecret, readSecret, storeSecret } from '../commands';
import { isInsideHost } from '../host';

// The settings' API keys as the host keeps them (the desktop's keyring, or a
// private file where there is none): one per provider, and one for speech to
// text. Every failure rejects with a text the quick settings can show; a key
// never appears in one.

export const API_KEY_KIND = 'api-key';
/** The separate OpenAI key for speech to text, apart from the providers' own. */
export const TRANSCRIPTION_KEY_ID = 'transcription';

const NO_HOST = 'keys are kept by the Quenvar app, and this page runs without it';

/** The host's error text, without a prefix it may carry twice. */
function reason(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error ?? '');
  return text.trim() || 'no reason given';
}

async function withHost<T>(what: string, call: () => Promise<T>): Promise<T> {
  if (!isInsideHost()) throw new Error(`${what}: ${NO_HOST}.`);
  try {
    return await call();
  } catch (error) {
    throw new Error(`${what}: ${reason(error)}.`, { cause: error });
  }
}

/** The key stored under `id`, or null when there is none. */
export async function readKey(id: string): Promise<string | null> {
  const value = await withHost('Your saved key could not be read', () =>
    readSecret(API_KEY_KIND, id),
  );
  return typeof value === 'string' && value !== '' ? value : null;
}

export async function storeKey(id: string, value: string): Promise<void> {
  await withHost('Your key could not be saved', () => storeSecret(API_KEY_KIND, id, value));
}

export async function deleteKey(id: string): Promise<void> {
  await withHost('Your key could not be removed', () => deleteSecret(API_KEY_KIND, id));
}
