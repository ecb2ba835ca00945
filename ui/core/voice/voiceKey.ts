import type { AppSettings } from '../settings/types';
import { chosenTranscriptionServer } from './serverTranscription';

// Which key pays for transcription. The OpenAI chat key serves when OpenAI is
// the chosen provider; otherwise only the separate speech-to-text key does,
// so a key meant for another company is never sent to OpenAI.

export type VoiceKey = { key: string } | { warning: string };

export const NO_KEY_FOR_OPENAI = '🔍 No OpenAI API key configured for transcription';
export const NO_KEY_FOR_OTHER_PROVIDER = '🔍 No OpenAI API key configured for speech-to-text';

/** The submitted key for transcription, or the warning that explains why there is none. */
export function transcriptionKey(settings: Partial<AppSettings> | null): VoiceKey {
  // The user's own server takes the key saved with it, if it needs one.
  if (chosenTranscriptionServer(settings)) return { key: '' };
  const stored = settings ?? {};
  if (stored.selectedProvider === 'openai') {
    return stored.apiKey && stored.isApiKeySubmitted === true
      ? { key: stored.apiKey }
      : { warning: NO_KEY_FOR_OPENAI };
  }
  return stored.openAiApiKey && stored.isOpenAiApiKeySubmitted === true
    ? { key: stored.openAiApiKey }
    : { warning: NO_KEY_FOR_OTHER_PROVIDER };
}
