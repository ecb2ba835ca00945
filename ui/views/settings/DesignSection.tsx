import { RotateCcw } from 'lucide-react';
import { useEffect, useRef } from 'react';

import {
  chooseDesignStyle,
  createDesignPoster,
  DESIGN_DEFAULTS,
  swatchIsChosen,
  THEMES,
  type DesignPoster,
  type DesignStyle,
  type Theme,
} from '../../core/design';
import { useTheme } from '../theme/ThemeProvider';
import { SaveToProfileButton } from './SaveToProfileButton';
import { SectionHeader } from './SectionHeader';
import { useSettingsAccount } from './account';
import { useRelayStatus } from './useRelayStatus';
import { useRootDesignStyles } from './useRootDesignStyles';

const SWATCHES: { value: DesignStyle; label: string }[] = [
  { value: 'bw', label: 'Black & White' },
  { value: 'rainbow', label: 'Rainbow' },
];

/** Accent and gradient, the theme, and whether the relay to the other windows runs. */
export function DesignSection() {
  const { theme, setTheme } = useTheme();
  const { accent, gradient } = useRootDesignStyles();
  const connected = useRelayStatus();
  const { isSignedIn } = useSettingsAccount();

  const poster = useRef<DesignPoster | null>(null);
  useEffect(() => {
    poster.current = createDesignPoster();
    return () => poster.current?.dispose();
  }, []);
  const current = useRef({ theme, accent, gradient });
  useEffect(() => {
    current.current = { theme, accent, gradient };
  });
  const announce = (change: Partial<typeof DESIGN_DEFAULTS>) => {
    current.current = { ...current.current, ...change };
    poster.current?.schedule(current.current);
  };

  const chooseStyle = (value: DesignStyle) => {
    chooseDesignStyle('accent', value);
    chooseDesignStyle('gradient', value);
    announce({ accent: value, gradient: value });
  };
  const chooseTheme = (value: Theme) => {
    setTheme(value);
    announce({ theme: value });
  };
  const reset = () => {
    setTheme(DESIGN_DEFAULTS.theme);
    chooseDesignStyle('accent', DESIGN_DEFAULTS.accent);
    chooseDesignStyle('gradient', DESIGN_DEFAULTS.gradient);
    announce(DESIGN_DEFAULTS);
  };

  return (
    <section className="settings-section" aria-label="Design">
      <SectionHeader
        title="Design"
        text="Choose minimalist black/white or expressive rainbow accents. Gradients can also be rainbow."
      />
      <div className="section-card section-card--column">
        <div className="section-card__titles">
          <h3 className="section-card__title">Accent Style</h3>
          <p className="section-card__text">
            Choose neutral b/w or expressive rainbow for accents and spotlight effects.
          </p>
        </div>
        <div className="swatches" role="radiogroup" aria-label="Accent Style">
          {SWATCHES.map(({ value, label }) => {
            const chosen = swatchIsChosen(value, accent, gradient);
            return (
              <button
                key={value}
                type="button"
                role="radio"
                aria-checked={chosen}
                className="swatch"
                onClick={() => chooseStyle(value)}
              >
                <span className={`swatch__disc swatch__disc--${value}`} aria-hidden />
                <span className="swatch__label">{label}</span>
              </button>
            );
          })}
        </div>
        <div className="design-footer">
          <span className="relay-status" role="status">
            <span
              className={
                connected ? 'relay-status__dot relay-status__dot--on' : 'relay-status__dot'
              }
              aria-hidden
            />
            {connected ? 'Connected to app' : 'Not connected'}
          </span>
          <div className="design-footer__buttons">
            <button type="button" className="button" onClick={reset}>
              <RotateCcw size={14} aria-hidden /> Reset to defaults
            </button>
            {isSignedIn && (
              <SaveToProfileButton
                label="Save to Profile"
                failureLog="Failed to save design preferences:"
                choices={() => ({ design_accent: accent, design_gradient: gradient })}
              />
            )}
          </div>
        </div>
      </div>
      <div className="section-card section-card--column">
        <div className="section-card__titles">
          <h3 className="section-card__title">Appearance</h3>
          <p className="section-card__text">Choose when the app uses light or dark mode.</p>
        </div>
        <div className="theme-choices" role="radiogroup" aria-label="Appearance">
          {THEMES.map((value) => (
            <button
              key={value}
              type="button"
              role="radio"
              aria-checked={theme === value}
              className="theme-choice"
              onClick={() => chooseTheme(value)}
            >
              {value}
            </button>
          ))}
        </div>
      </div>
    </section>
  );
}
