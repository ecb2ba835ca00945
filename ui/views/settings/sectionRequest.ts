// The host opens the settings window at "/settings" and nothing more, so the
// section a button asks for travels through the storage every window shares:
// written before the window is asked for, read by a page that starts, and
// heard as a storage event by a page that is open already. A request is old
// after a minute: one whose window never opened does not steer a later one.

export type SettingsSectionKey =
  | 'profile'
  | 'quen-profiles'
  | 'notifications'
  | 'actions'
  | 'design'
  | 'integrations'
  | 'meeting-notes'
  | 'manage-data';

export const SECTION_REQUEST_KEY = 'settings_section_request';
const FRESH_FOR_MS = 60_000;

export function requestSettingsSection(section: SettingsSectionKey, now = Date.now()): void {
  try {
    localStorage.setItem(SECTION_REQUEST_KEY, JSON.stringify({ section, at: now }));
  } catch (error) {
    console.error('[ui] Could not ask for a settings section:', error);
  }
}

/** The section asked for within the last minute, or null. Leaves the request in place. */
export function readSectionRequest(now = Date.now()): string | null {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(SECTION_REQUEST_KEY) ?? 'null');
    if (typeof value !== 'object' || value === null) return null;
    const { section, at } = value as Record<string, unknown>;
    if (typeof section !== 'string' || typeof at !== 'number') return null;
    return at <= now && now - at <= FRESH_FOR_MS ? section : null;
  } catch {
    return null;
  }
}

/** Marks the request as served. */
export function clearSectionRequest(): void {
  try {
    localStorage.removeItem(SECTION_REQUEST_KEY);
  } catch {
    // Nothing to serve it again from: the storage cannot be reached at all.
  }
}
