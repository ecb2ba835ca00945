import { isPlainObject, keepUnreadableCopy, readStoredJson } from '../storage';
import { isAwaitingListing } from './awaitedListing';
import { DEFAULT_SYSTEM_PROMPT, freshDefaultSettings } from './defaults';
import { STORAGE_KEYS } from './keys';
import { findPersonaById, isIntactPersonaList, migrateToPersonas, readPersonas } from './personas';
import type { AppSettings } from './types';

// The settings record lives under "settings" as JSON. These functions keep no
// state: every call reads or writes local storage.

function readSettings() {
  return readStoredJson(STORAGE_KEYS.SETTINGS, isPlainObject);
}

/** A stored record that reads back unchanged: anything else is backed up before a save. */
const isIntactSettings = (value: unknown) =>
  isPlainObject(value) && isIntactPersonaList(value.personas);

/**
 * The stored record laid over the defaults; `isLoadingModels` tells whether
 * this page waits for a listing. A record without personas is
 * migrated and saved; absent or unreadable settings are replaced by a fresh
 * record (an unreadable one is kept under a backup key first).
 */
export function loadSettingsFromStorage(): AppSettings {
  try {
    const stored = readSettings();
    if (stored.kind === 'unreadable') throw stored.error;
    if (stored.kind === 'readable') {
      const settings: AppSettings = {
        ...freshDefaultSettings(),
        ...(stored.value as Partial<AppSettings>),
      };
      // Older versions stored the flag; whatever it says is past.
      settings.isLoadingModels = isAwaitingListing(settings);
      settings.personas = readPersonas(settings.personas);
      if (settings.personas.length > 0) return settings;
      const systemPrompt =
        typeof settings.systemPrompt === 'string' ? settings.systemPrompt : DEFAULT_SYSTEM_PROMPT;
      Object.assign(settings, migrateToPersonas(systemPrompt));
      saveSettingsToStorage(settings);
      return settings;
    }
  } catch (error) {
    console.error('Failed to load settings from localStorage:', error);
  }
  const fresh: AppSettings = {
    ...freshDefaultSettings(),
    ...migrateToPersonas(DEFAULT_SYSTEM_PROMPT),
  };
  saveSettingsToStorage(fresh);
  return fresh;
}

/**
 * Copies the active persona's prompt into `systemPrompt` (changing the given
 * record) and writes the record under "settings".
 */
export function saveSettingsToStorage(settings: AppSettings): void {
  const active = Array.isArray(settings.personas)
    ? findPersonaById(settings.personas, settings.currentPersonaId)
    : undefined;
  if (active) settings.systemPrompt = active.prompt;
  try {
    keepUnreadableCopy(STORAGE_KEYS.SETTINGS, isIntactSettings);
    // Whether models are loading belongs to the page that asked for them.
    const record = { ...settings, isLoadingModels: undefined };
    localStorage.setItem(STORAGE_KEYS.SETTINGS, JSON.stringify(record));
  } catch (error) {
    console.error('Failed to save settings to localStorage:', error);
  }
}

/** The stored record as parsed, or null when absent or unreadable. Never writes. */
export function getSettings(): Partial<AppSettings> | null {
  try {
    const stored = readSettings();
    return stored.kind === 'readable' ? (stored.value as Partial<AppSettings>) : null;
  } catch {
    return null;
  }
}
