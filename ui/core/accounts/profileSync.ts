import {
  ACCENT_ATTRIBUTE,
  applyDesignStyle,
  GRADIENT_ATTRIBUTE,
  isDesignStyle,
  isTheme,
  store,
} from '../design/design';
import { STORAGE_KEYS } from '../settings/keys';
import { getSettings, saveSettingsToStorage } from '../settings/store';
import type { AppSettings } from '../settings/types';
import type { ProfileChanges, UserProfile } from './types';

// The profile carries the user's design and persona; these copy them into the
// local settings that every window reads. Values no reader would accept are
// left out rather than stored.

function storePersona(id: string): void {
  const record = getSettings() ?? {};
  saveSettingsToStorage({ ...record, currentPersonaId: id } as AppSettings);
}

function storeDesign(choices: ProfileChanges, applyToPage: boolean): void {
  const { design_accent: accent, design_gradient: gradient } = choices;
  if (isDesignStyle(accent)) {
    store(STORAGE_KEYS.DESIGN_ACCENT, accent);
    if (applyToPage) applyDesignStyle(ACCENT_ATTRIBUTE, accent);
  }
  if (isDesignStyle(gradient)) {
    store(STORAGE_KEYS.DESIGN_GRADIENT, gradient);
    if (applyToPage) applyDesignStyle(GRADIENT_ATTRIBUTE, gradient);
  }
}

/** After a profile loads: its design (applied to this page at once) and its persona. */
export function syncProfileToSettings(profile: UserProfile): void {
  storeDesign(profile, true);
  if (profile.current_persona_id) storePersona(profile.current_persona_id);
}

/**
 * After an update: only what the changes carry, the theme included. The page
 * is left alone; the theme provider's own watch applies stored values.
 */
export function syncProfileChangesToSettings(changes: ProfileChanges): void {
  storeDesign(changes, false);
  if (isTheme(changes.theme)) store(STORAGE_KEYS.THEME, changes.theme);
  if (changes.current_persona_id) storePersona(changes.current_persona_id);
}
