import { TRANSCRIPTION_KEY_ID } from '../secrets/keyVault';
import type { KeyField } from './heldKeys';
import type { AppSettings } from './types';

/**
 * Under which id the host keeps the record's key in `field`: the provider's
 * id for the chat key (OpenAI's when none is chosen, as the chat request
 * does), "transcription" for the speech-to-text key.
 */
export const keyIdFor = (field: KeyField, record: Partial<AppSettings>): string =>
  field === 'apiKey' ? record.selectedProvider || 'openai' : TRANSCRIPTION_KEY_ID;
