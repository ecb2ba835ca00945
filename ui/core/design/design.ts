import { STORAGE_KEYS } from '../settings/keys';

// The design choice every window shares: the light/dark theme, the accent and
// the gradient, stored as plain text and mirrored on the root element.

export const THEMES = ['light', 'dark', 'system'] as const;
export const DESIGN_STYLES = ['bw', 'rainbow'] as const;

export type Theme = (typeof THEMES)[number];
export type DesignStyle = (typeof DESIGN_STYLES)[number];

export const DEFAULT_THEME: Theme = 'system';
export const DEFAULT_DESIGN_STYLE: DesignStyle = 'bw';

export const isTheme = (value: unknown): value is Theme => THEMES.includes(value as Theme);
export const isDesignStyle = (value: unknown): value is DesignStyle =>
  DESIGN_STYLES.includes(value as DesignStyle);

/** A message on the cross-window channel. */
export interface DesignMessage {
  type: 'accent' | 'gradient' | 'theme';
  value: string;
}

export const DESIGN_CHANNEL = 'quenvar-design';

export function readStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function store(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch (error) {
    console.error(`[ui] Could not store "${key}":`, error);
  }
}

export function readTheme(
  key: string = STORAGE_KEYS.THEME,
  fallback: Theme = DEFAULT_THEME,
): Theme {
  const value = readStored(key);
  return isTheme(value) ? value : fallback;
}

export function readDesignStyle(key: string): DesignStyle {
  const value = readStored(key);
  return isDesignStyle(value) ? value : DEFAULT_DESIGN_STYLE;
}

const DARK_QUERY = '(prefers-color-scheme: dark)';

/** Whether the system prefers dark at this moment (false where it cannot tell). */
export function systemPrefersDark(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia(DARK_QUERY).matches;
}

/** Calls back when the system's preference changes; answers how to stop. */
export function onSystemThemeChange(callback: () => void): () => void {
  if (typeof window.matchMedia !== 'function') return () => {};
  const query = window.matchMedia(DARK_QUERY);
  query.addEventListener('change', callback);
  return () => query.removeEventListener('change', callback);
}

/** Gives the root element the class "light" or "dark" ("system" as the system prefers). */
export function applyTheme(theme: Theme, root: HTMLElement = document.documentElement): void {
  const resolved = theme === 'system' ? (systemPrefersDark() ? 'dark' : 'light') : theme;
  root.classList.remove('light', 'dark');
  root.classList.add(resolved);
}

export const ACCENT_ATTRIBUTE = 'data-accent';
export const GRADIENT_ATTRIBUTE = 'data-gradient';

export function applyDesignStyle(
  attribute: typeof ACCENT_ATTRIBUTE | typeof GRADIENT_ATTRIBUTE,
  value: DesignStyle,
  root: HTMLElement = document.documentElement,
): void {
  root.setAttribute(attribute, value);
}

/** Posts a design message to the other windows; a missing channel is no loss. */
export function postDesignMessage(message: DesignMessage): void {
  if (typeof BroadcastChannel === 'undefined') return;
  try {
    const channel = new BroadcastChannel(DESIGN_CHANNEL);
    channel.postMessage(message);
    channel.close();
  } catch (error) {
    console.warn('[ui] Design channel unavailable:', error);
  }
}
