import { STORAGE_KEYS } from '../settings/keys';
import {
  ACCENT_ATTRIBUTE,
  applyDesignStyle,
  DEFAULT_DESIGN_STYLE,
  DEFAULT_THEME,
  GRADIENT_ATTRIBUTE,
  postDesignMessage,
  store,
  type DesignStyle,
} from './design';
import { pingDesignRelay, postDesign, type DesignRecord } from './relay';

// What the design section does with a choice, apart from drawing it: the
// choice goes to the root element, to storage and to the other windows, and
// the sidecar's relay hears the whole record once the choices settle.

export type StyleKind = 'accent' | 'gradient';

const STYLE_TARGETS: Record<
  StyleKind,
  { key: string; attribute: typeof ACCENT_ATTRIBUTE | typeof GRADIENT_ATTRIBUTE }
> = {
  accent: { key: STORAGE_KEYS.DESIGN_ACCENT, attribute: ACCENT_ATTRIBUTE },
  gradient: { key: STORAGE_KEYS.DESIGN_GRADIENT, attribute: GRADIENT_ATTRIBUTE },
};

/** Applies an accent or gradient here, stores it and tells the other windows. */
export function chooseDesignStyle(kind: StyleKind, value: DesignStyle): void {
  const { key, attribute } = STYLE_TARGETS[kind];
  applyDesignStyle(attribute, value);
  store(key, value);
  postDesignMessage({ type: kind, value });
}

export const DESIGN_DEFAULTS: Required<DesignRecord> = {
  theme: DEFAULT_THEME,
  accent: DEFAULT_DESIGN_STYLE,
  gradient: DEFAULT_DESIGN_STYLE,
};

/** A swatch is ringed only when both the accent and the gradient are its style. */
export const swatchIsChosen = (swatch: DesignStyle, accent: DesignStyle, gradient: DesignStyle) =>
  accent === swatch && gradient === swatch;

export const DESIGN_POST_DELAY_MS = 100;

export interface DesignPoster {
  /** Posts `record` once no newer record has come for the delay. */
  schedule(record: Required<DesignRecord>): void;
  dispose(): void;
}

/**
 * Posts the design record to the relay after the choices settle: each new
 * record restarts the wait, and only the last one is sent. A record still
 * waiting when the poster is disposed is sent at once, so a window closed
 * right after a change still spreads it.
 */
export function createDesignPoster(
  delayMs: number = DESIGN_POST_DELAY_MS,
  post: (record: DesignRecord) => Promise<void> = postDesign,
): DesignPoster {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let pending: Required<DesignRecord> | null = null;
  const send = () => {
    timer = undefined;
    const record = pending;
    pending = null;
    if (record) void post(record).catch(() => undefined);
  };
  return {
    schedule(record) {
      pending = { ...record };
      clearTimeout(timer);
      timer = setTimeout(send, delayMs);
    },
    dispose() {
      clearTimeout(timer);
      send();
    },
  };
}

export const RELAY_STATUS_INTERVAL_MS = 5000;

/**
 * Asks at once and then every `intervalMs` whether the relay answers, and
 * reports each answer. An answer that arrives after `stop` is dropped.
 */
export function watchRelayStatus(
  onStatus: (connected: boolean) => void,
  intervalMs: number = RELAY_STATUS_INTERVAL_MS,
  ping: () => Promise<boolean> = pingDesignRelay,
): () => void {
  let stopped = false;
  const probe = () => {
    void ping().then(
      (connected) => !stopped && onStatus(connected),
      () => !stopped && onStatus(false),
    );
  };
  probe();
  const timer = setInterval(probe, intervalMs);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}
