import { deleteKey, storeKey, TRANSCRIPTION_KEY_ID } from '../secrets/keyVault';
import type { SettingsChange } from './edits';
import { holdKey } from './heldKeys';
import { keyIdFor } from './keyIds';
import {
  openAiKeyRemoved,
  openAiKeySubmitted,
  providerChosen,
  apiKeyRemoved,
} from './providerChoice';
import type { AppSettings } from './types';

// The key controls' events that reach the host's key store besides the
// record. Each answers what to tell the user when the host failed, else null.
// Forgetting a key takes effect in the record at once, whatever the host
// says: the page no longer uses it either way.

type Apply = (change: SettingsChange) => AppSettings;

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

async function forgetKey(id: string): Promise<string | null> {
  try {
    await deleteKey(id);
    return null;
  } catch (error) {
    return messageOf(error);
  }
}

/** A new provider forgets the submitted key of the one before. */
export async function chooseProvider(
  settings: AppSettings,
  id: string,
  apply: Apply,
): Promise<string | null> {
  const previous = settings.isApiKeySubmitted ? keyIdFor('apiKey', settings) : null;
  apply(providerChosen(id));
  return previous === null ? null : forgetKey(previous);
}

export async function removeApiKey(settings: AppSettings, apply: Apply): Promise<string | null> {
  const id = keyIdFor('apiKey', settings);
  apply(apiKeyRemoved());
  return forgetKey(id);
}

/** The host keeps the speech-to-text key first; one it could not take stays unsubmitted. */
export async function submitOpenAiKey(settings: AppSettings, apply: Apply): Promise<string | null> {
  const key = settings.openAiApiKey;
  if (!key.trim()) return null;
  try {
    await storeKey(TRANSCRIPTION_KEY_ID, key);
  } catch (error) {
    return messageOf(error);
  }
  holdKey('openAiApiKey', { owner: '', value: key, submitted: true });
  apply((current) => (current.openAiApiKey === key ? openAiKeySubmitted(current) : {}));
  return null;
}

export async function removeOpenAiKey(apply: Apply): Promise<string | null> {
  apply(openAiKeyRemoved());
  return forgetKey(TRANSCRIPTION_KEY_ID);
}
