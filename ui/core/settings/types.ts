export interface Persona {
  id: string;
  name: string;
  prompt: string;
  summary: string;
  /** The five built-ins; they cannot be deleted. */
  isDefault: boolean;
}

/** The whole record stored under "settings". */
export interface AppSettings {
  selectedProvider: string;
  apiKey: string;
  isApiKeySubmitted: boolean;
  selectedModel: string;
  customModel: string;
  /** Copy of the active persona's prompt, rewritten on every save. */
  systemPrompt: string;
  availableModels: string[];
  /** This page waits for the model list; never stored. */
  isLoadingModels: boolean;
  modelsFetchError: string | null;
  /** For speech-to-text; the chat key only for OpenAI when `apiKey` is empty. */
  openAiApiKey: string;
  isOpenAiApiKeySubmitted: boolean;
  personas: Persona[];
  currentPersonaId: string;
  /** How far back the meeting's transcript goes with a question (15 when absent). */
  meetingTranscriptMinutes?: number;
  /** How many characters of it at most (12,000 when absent). */
  meetingTranscriptChars?: number;
  /** Applications whose calls are never met with a suggestion to listen. */
  meetingCallsNeverSuggested?: string[];
  /** The custom provider that transcribes speech; OpenAI's service when absent or empty. */
  transcriptionProvider?: string;
  /** The model asked of that provider ("whisper-1" when absent or blank). */
  transcriptionModel?: string;
  /** The template meeting notes are written with: a built-in's id or one of `meetingNotesTemplates`. */
  meetingNotesTemplate?: string;
  /** The user's own notes templates. */
  meetingNotesTemplates?: { id: string; name: string; body: string }[];
  /** How long a meeting's transcript is kept ("days30" when absent). */
  meetingRetention?: 'days30' | 'forever' | 'afterNotes';
  /** Where notes are exported; the documents folder's "Quenvar" when absent. */
  meetingNotesFolder?: string;
  /** The most characters of transcript one notes request takes (the model's context decides when absent). */
  meetingNotesChunkChars?: number;
}

export type AuthType = 'bearer' | 'x-api-key' | 'x-goog-api-key' | 'custom-header' | 'query';

export interface ProviderInputDescription {
  placement: string;
  exampleStructure: Record<string, unknown>;
}

export interface ProviderImageInputDescription extends ProviderInputDescription {
  type: string;
}

export interface ProviderModelListing {
  endpoint: string;
  method: string;
  /** Where the list sits in the reply, as a `getNestedValue` path. */
  responsePath: string;
  /** The field of each entry that holds the model id. */
  idKey: string;
}

export interface ProviderConfig {
  id: string;
  name: string;
  baseUrl: string;
  chatEndpoint: string;
  authType: AuthType;
  authParam?: string;
  customHeaderName?: string;
  defaultModel: string;
  response: { contentPath: string; usagePath: string };
  input: { text: ProviderInputDescription; image: ProviderImageInputDescription };
  models: ProviderModelListing | null;
  isCustom?: boolean;
}
