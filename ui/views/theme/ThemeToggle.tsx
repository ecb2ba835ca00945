import { Monitor, Moon, Sun } from 'lucide-react';

import type { Theme } from '../../core/design';
import { useTheme } from './ThemeProvider';

const NEXT: Record<Theme, Theme> = { light: 'dark', dark: 'system', system: 'light' };

const TOOLTIPS: Record<string, string> = {
  light: 'Currently in light mode. Click to switch to dark mode.',
  dark: 'Currently in dark mode. Click to switch to system mode.',
  system: 'Currently following system preference. Click to switch to light mode.',
};

const ICONS = { light: Sun, dark: Moon, system: Monitor };

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/** The "Theme" row: cycles light → dark → system. */
export function ThemeToggle() {
  const { theme, setTheme } = useTheme();
  const Icon = ICONS[theme] ?? Monitor;
  return (
    <div className="settings-row">
      <div className="settings-row__text">
        <span className="settings-row__title">Theme</span>
        <span className="settings-row__detail">{capitalised(`${theme} mode`)}</span>
      </div>
      <button
        type="button"
        className="theme-toggle spot"
        title={TOOLTIPS[theme] ?? 'Click to change theme.'}
        onClick={() => setTheme(NEXT[theme] ?? 'light')}
      >
        <Icon size={16} aria-hidden />
        <span className="sr-only">Toggle theme</span>
      </button>
    </div>
  );
}
