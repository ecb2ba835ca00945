import {
  createPersona,
  deletePersona,
  FALLBACK_PERSONA_ID,
  findPersonaById,
  updatePersona,
} from './personas';
import { loadSettingsFromStorage, saveSettingsToStorage } from './store';
import type { AppSettings } from './types';

// Every window holds its own copy of the settings. To keep one window from
// overwriting another's changes, each edit is applied to the record read from
// storage at the moment of saving, and only the fields it changes are set.

export type SettingsChange =
  Partial<AppSettings> | ((current: AppSettings) => Partial<AppSettings>);

/** Applies `change` to the stored record, saves it and returns the saved record. */
export function updateSettings(change: SettingsChange): AppSettings {
  const current = loadSettingsFromStorage();
  const fields = typeof change === 'function' ? change(current) : change;
  const next: AppSettings = { ...current, ...fields };
  saveSettingsToStorage(next);
  return next;
}

export const activatePersona = (id: string) => updateSettings({ currentPersonaId: id });

/** Appends a new persona; refused (null) when the name or the prompt is blank. */
export function addPersona(name: string, prompt: string): AppSettings | null {
  if (!name.trim() || !prompt.trim()) return null;
  const persona = createPersona(name, prompt);
  return updateSettings((current) => ({ personas: [...current.personas, persona] }));
}

/** Sets a persona's name and prompt as typed; built-ins can be edited too. */
export function editPersona(id: string, name: string, prompt: string): AppSettings {
  return updateSettings((current) => ({
    personas: current.personas.map((persona) =>
      persona.id === id ? updatePersona(persona, { name, prompt }) : persona,
    ),
  }));
}

/**
 * Deletes a user persona; built-ins are kept. When the active persona goes,
 * the first one left becomes active.
 */
export function removePersona(id: string): AppSettings {
  return updateSettings((current) => {
    const persona = findPersonaById(current.personas, id);
    if (!persona || persona.isDefault) return {};
    const personas = deletePersona(current.personas, id);
    if (current.currentPersonaId !== id) return { personas };
    return { personas, currentPersonaId: personas[0]?.id ?? FALLBACK_PERSONA_ID };
  });
}
