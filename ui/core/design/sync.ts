import { AGENT_SERVER_URL } from '../config';
import { loadSidecarToken, withSidecarTokenQuery } from '../sidecar';
import { RELAY_BY_NAME } from './relay';
import { STORAGE_KEYS } from '../settings/keys';
import { everyWhileVisible } from '../whileVisible';
import {
  ACCENT_ATTRIBUTE,
  applyDesignStyle,
  DEFAULT_DESIGN_STYLE,
  DESIGN_CHANNEL,
  GRADIENT_ATTRIBUTE,
  isDesignStyle,
  isTheme,
  readDesignStyle,
  readStored,
  readTheme,
  store,
  type DesignStyle,
  type Theme,
} from './design';

// Keeps one window's design in step with the others. Four paths carry a
// change: the broadcast channel, storage events, polling, and the agent
// sidecar's design relay. Any one is enough; the rest cover for a path that a
// window lacks (no channel, a storage event missed, no sidecar running).

export const DESIGN_POLL_MS = 1200;
export const DESIGN_EVENTS_PATH = '/design/events';

export interface DesignSyncOptions {
  /** Applies a theme that arrived from elsewhere (the caller owns the theme's state). */
  onTheme: (theme: Theme) => void;
  themeKey?: string;
  pollMs?: number;
}

export interface DesignSync {
  /** Records a theme this window applied itself, so that polling does not apply it again. */
  noteTheme(theme: Theme): void;
  dispose(): void;
}

type StyleKey = typeof STORAGE_KEYS.DESIGN_ACCENT | typeof STORAGE_KEYS.DESIGN_GRADIENT;

const ATTRIBUTES: Record<StyleKey, typeof ACCENT_ATTRIBUTE | typeof GRADIENT_ATTRIBUTE> = {
  [STORAGE_KEYS.DESIGN_ACCENT]: ACCENT_ATTRIBUTE,
  [STORAGE_KEYS.DESIGN_GRADIENT]: GRADIENT_ATTRIBUTE,
};

function openRelay(token: string | null): EventSource | null {
  if (typeof EventSource === 'undefined') return null;
  // The host by name only when the address cannot be used at all.
  for (const base of [AGENT_SERVER_URL, RELAY_BY_NAME]) {
    try {
      return new EventSource(withSidecarTokenQuery(`${base}${DESIGN_EVENTS_PATH}`, token));
    } catch (error) {
      console.warn('[ui] Design relay unavailable at', base, error);
    }
  }
  return null;
}

/** Starts the four paths for this window; `dispose` ends them all. */
export function startDesignSync({
  onTheme,
  themeKey = STORAGE_KEYS.THEME,
  pollMs = DESIGN_POLL_MS,
}: DesignSyncOptions): DesignSync {
  const last: { theme: Theme; styles: Record<StyleKey, DesignStyle> } = {
    theme: readTheme(themeKey),
    styles: {
      [STORAGE_KEYS.DESIGN_ACCENT]: readDesignStyle(STORAGE_KEYS.DESIGN_ACCENT),
      [STORAGE_KEYS.DESIGN_GRADIENT]: readDesignStyle(STORAGE_KEYS.DESIGN_GRADIENT),
    },
  };

  const setStyle = (key: StyleKey, value: DesignStyle) => {
    last.styles[key] = value;
    applyDesignStyle(ATTRIBUTES[key], value);
  };
  const setTheme = (theme: Theme) => {
    last.theme = theme;
    onTheme(theme);
  };

  for (const key of Object.keys(ATTRIBUTES) as StyleKey[]) {
    if (readStored(key) === null) store(key, DEFAULT_DESIGN_STYLE);
    setStyle(key, last.styles[key]);
  }

  // 1. The channel: a message is stored here too, for windows opened later.
  let channel: BroadcastChannel | null = null;
  try {
    if (typeof BroadcastChannel !== 'undefined') {
      channel = new BroadcastChannel(DESIGN_CHANNEL);
      channel.onmessage = (event: MessageEvent) => {
        const { type, value } = (event.data ?? {}) as { type?: unknown; value?: unknown };
        if (type === 'theme' && isTheme(value)) {
          store(themeKey, value);
          setTheme(value);
        } else if ((type === 'accent' || type === 'gradient') && isDesignStyle(value)) {
          const key = type === 'accent' ? STORAGE_KEYS.DESIGN_ACCENT : STORAGE_KEYS.DESIGN_GRADIENT;
          store(key, value);
          setStyle(key, value);
        }
      };
    }
  } catch (error) {
    console.warn('[ui] Design channel unavailable:', error);
  }

  // 2. Storage events from the other windows.
  const onStorage = (event: StorageEvent) => {
    if (event.key === themeKey && isTheme(event.newValue)) setTheme(event.newValue);
    else if (event.key && event.key in ATTRIBUTES && isDesignStyle(event.newValue))
      setStyle(event.key as StyleKey, event.newValue);
  };
  window.addEventListener('storage', onStorage);

  // 3. Polling, for whatever the other paths missed.
  // Only what is seen depends on it: a hidden window polls nothing and reads
  // the stored choices at once when shown.
  let stopPoll: (() => void) | undefined;
  const readStoredChoices = () => {
    const theme = readTheme(themeKey);
    if (theme !== last.theme) setTheme(theme);
    for (const key of Object.keys(ATTRIBUTES) as StyleKey[]) {
      const value = readDesignStyle(key);
      if (value !== last.styles[key]) setStyle(key, value);
    }
  };
  const startPolling = () => {
    stopPoll ??= everyWhileVisible(readStoredChoices, pollMs);
  };
  const stopPolling = () => {
    stopPoll?.();
    stopPoll = undefined;
  };
  startPolling();

  // 4. The sidecar's relay: once it speaks, polling is no longer needed; when
  // it fails, it is given up for good and polling takes over again. It opens
  // once the host has said which access token it needs.
  let relay: EventSource | null = null;
  let disposed = false;
  const listen = (source: EventSource) => {
    source.onmessage = (event: MessageEvent) => {
      stopPolling();
      let record: Record<string, unknown>;
      try {
        record = JSON.parse(String(event.data)) as Record<string, unknown>;
      } catch {
        return;
      }
      if (isDesignStyle(record.accent)) {
        store(STORAGE_KEYS.DESIGN_ACCENT, record.accent);
        setStyle(STORAGE_KEYS.DESIGN_ACCENT, record.accent);
      }
      if (isDesignStyle(record.gradient)) {
        store(STORAGE_KEYS.DESIGN_GRADIENT, record.gradient);
        setStyle(STORAGE_KEYS.DESIGN_GRADIENT, record.gradient);
      }
      if (isTheme(record.theme)) {
        store(themeKey, record.theme);
        setTheme(record.theme);
      }
    };
    source.onerror = () => {
      source.close();
      relay = null;
      startPolling();
    };
  };
  void loadSidecarToken().then((token) => {
    if (disposed) return;
    relay = openRelay(token);
    if (relay) listen(relay);
  });

  return {
    noteTheme(theme) {
      last.theme = theme;
    },
    dispose() {
      disposed = true;
      channel?.close();
      window.removeEventListener('storage', onStorage);
      stopPolling();
      relay?.close();
    },
  };
}
