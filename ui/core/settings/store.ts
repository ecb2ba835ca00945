import { isPlainObject, keepUnreadableCopy, readStoredJson } from '../storage';
import { isAwaitingListing } from './awaitedListing';
import { DEFAULT_SYSTEM_PROMPT, freshDefaultSettings } from './defaults';
import { holdKeysOf, KEY_FIELDS, keyFieldsToStore, withHeldKeys, type KeyField } from './heldKeys';
import { STORAGE_KEYS } from './keys';
import { findPersonaById, isIntactPersonaList, migrateToPersonas, readPersonas } from './personas';
import type { AppSettings } from './types';

// The settings record lives under "settings" as JSON. These functions keep no
// state but the page's keys (heldKeys.ts): every call reads or writes local
// storage, and the keys go into the records read and never into storage.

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
      const settings: AppSettings = withHeldKeys({
        ...freshDefaultSettings(),
        ...(stored.value as Partial<AppSettings>),
      });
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
  const fresh: AppSettings = withHeldKeys({
    ...freshDefaultSettings(),
    ...migrateToPersonas(DEFAULT_SYSTEM_PROMPT),
  });
  saveSettingsToStorage(fresh);
  return fresh;
}

/**
 * Copies the active persona's prompt into `systemPrompt` (changing the given
 * record) and writes the record under "settings" without its keys, which the
 * page holds instead (a key an older version stored stays until it is moved).
 */
export function saveSettingsToStorage(settings: AppSettings): void {
  const active = Array.isArray(settings.personas)
    ? findPersonaById(settings.personas, settings.currentPersonaId)
    : undefined;
  if (active) settings.systemPrompt = active.prompt;
  holdKeysOf(settings);
  try {
    keepUnreadableCopy(STORAGE_KEYS.SETTINGS, isIntactSettings);
    // Whether models are loading belongs to the page that asked for them.
    const record = {
      ...settings,
      isLoadingModels: undefined,
      ...keyFieldsToStore(settings, getStoredRecord()),
    };
    localStorage.setItem(STORAGE_KEYS.SETTINGS, JSON.stringify(record));
  } catch (error) {
    console.error('Failed to save settings to localStorage:', error);
  }
}

/**
 * The stored record as parsed, with the keys the page holds; null when absent
 * or unreadable. Never writes.
 */
export function getSettings(): Partial<AppSettings> | null {
  const stored = getStoredRecord();
  return stored === null ? null : withHeldKeys(stored);
}

/** The stored record exactly as local storage has it, or null. Never writes. */
export function getStoredRecord(): Partial<AppSettings> | null {
  try {
    const stored = readSettings();
    return stored.kind === 'readable' ? (stored.value as Partial<AppSettings>) : null;
  } catch {
    return null;
  }
}

/**
 * Empties the stored key fields that still hold the given keys (which the
 * host now keeps); a field changed meanwhile is left alone.
 */
export function forgetStoredKeys(moved: Partial<Record<KeyField, string>>): void {
  const stored = getStoredRecord();
  if (stored === null) return;
  const fields = KEY_FIELDS.filter((field) => moved[field] && stored[field] === moved[field]);
  if (fields.length === 0) return;
  for (const field of fields) stored[field] = '';
  try {
    localStorage.setItem(STORAGE_KEYS.SETTINGS, JSON.stringify(stored));
  } catch (error) {
    console.error('Failed to save settings to localStorage:', error);
  }
}
