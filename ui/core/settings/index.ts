export { STORAGE_KEYS } from './keys';
export type { AppSettings, AuthType, Persona, ProviderConfig, ProviderModelListing } from './types';
export { DEFAULT_SYSTEM_PROMPT, defaultSettings } from './defaults';
export { generateSummary } from './summary';
export {
  createDefaultPersonas,
  createPersona,
  deletePersona,
  findPersonaById,
  migrateToPersonas,
  updatePersona,
} from './personas';
export { providers } from './providerTable';
export { getNestedValue } from './nestedValue';
export { getProviderById, loadCustomProvidersFromStorage } from './providers';
export { getSettings, loadSettingsFromStorage, saveSettingsToStorage } from './store';
export { chooseProvider, removeApiKey, removeOpenAiKey, submitOpenAiKey } from './keyEdits';
export { keyProblems, onStoredKeysChange, storedKeysReady, type KeyProblems } from './storedKeys';
export {
  activatePersona,
  addPersona,
  editPersona,
  removePersona,
  updateSettings,
  type SettingsChange,
} from './edits';
export { fetchModels, getPlaceholder, modelForQuestion, withRuntimeBase } from './models';
export {
  apiKeyRemoved,
  keySubmission,
  modelChosen,
  modelsFailed,
  modelsListed,
  modelTyped,
  openAiKeyRemoved,
  openAiKeySubmitted,
  providerChosen,
  submitApiKey,
} from './providerChoice';
export {
  CUSTOM_AUTH_TYPES,
  customProviderKey,
  customProviderRecord,
  draftOf,
  draftProblem,
  emptyDraft,
  findCustomProvider,
  normaliseBaseUrl,
  type CustomProviderDraft,
} from './customProviders';
export { listCustomModels } from './customModels';
export { listChosenCustomModels } from './customChoice';
export { removeProvider, saveProviderDraft } from './customEdits';
