import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';

import {
  applyTheme,
  DEFAULT_THEME,
  onSystemThemeChange,
  postDesignMessage,
  readTheme,
  startDesignSync,
  store,
  systemPrefersDark,
  type DesignSync,
  type Theme,
} from '../../core/design';
import { STORAGE_KEYS } from '../../core/settings/keys';

export interface ThemeContextValue {
  theme: Theme;
  setTheme: (theme: Theme) => void;
  /** Whether the system prefers dark, as of this render. */
  isSystemThemeDark: boolean;
}

const ThemeContext = createContext<ThemeContextValue | null>(null);

interface ThemeProviderProps {
  children: ReactNode;
  defaultTheme?: Theme;
  storageKey?: string;
}

/**
 * Keeps the window's theme, accent and gradient applied to the root element
 * and in step with the other windows.
 */
export function ThemeProvider({
  children,
  defaultTheme = DEFAULT_THEME,
  storageKey = STORAGE_KEYS.THEME,
}: ThemeProviderProps) {
  const [theme, setThemeState] = useState<Theme>(() => readTheme(storageKey, defaultTheme));
  const sync = useRef<DesignSync | null>(null);

  // Before paint, so a dark window never flashes light.
  useLayoutEffect(() => {
    applyTheme(theme);
    if (theme !== 'system') return;
    return onSystemThemeChange(() => applyTheme('system'));
  }, [theme]);

  useEffect(() => {
    sync.current = startDesignSync({ onTheme: setThemeState, themeKey: storageKey });
    return () => {
      sync.current?.dispose();
      sync.current = null;
    };
  }, [storageKey]);

  const setTheme = useCallback(
    (next: Theme) => {
      store(storageKey, next);
      sync.current?.noteTheme(next);
      setThemeState(next);
      postDesignMessage({ type: 'theme', value: next });
    },
    [storageKey],
  );

  const isSystemThemeDark = systemPrefersDark();
  const value = useMemo(
    () => ({ theme, setTheme, isSystemThemeDark }),
    [theme, setTheme, isSystemThemeDark],
  );
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeContextValue {
  const context = useContext(ThemeContext);
  if (!context) throw new Error('useTheme must be used within a ThemeProvider');
  return context;
}
