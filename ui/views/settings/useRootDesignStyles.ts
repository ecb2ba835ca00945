import { useSyncExternalStore } from 'react';

import {
  ACCENT_ATTRIBUTE,
  GRADIENT_ATTRIBUTE,
  isDesignStyle,
  DEFAULT_DESIGN_STYLE,
  type DesignStyle,
} from '../../core/design';

// The accent and gradient as the root element shows them. The theme provider
// keeps the root in step with the other windows, so reading it here shows a
// choice made elsewhere (another window, the profile) as well.

const ATTRIBUTES = [ACCENT_ATTRIBUTE, GRADIENT_ATTRIBUTE];

function subscribe(onChange: () => void) {
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ATTRIBUTES });
  return () => observer.disconnect();
}

const read = (attribute: string): DesignStyle => {
  const value = document.documentElement.getAttribute(attribute);
  return isDesignStyle(value) ? value : DEFAULT_DESIGN_STYLE;
};

const snapshot = () => `${read(ACCENT_ATTRIBUTE)} ${read(GRADIENT_ATTRIBUTE)}`;

export function useRootDesignStyles(): { accent: DesignStyle; gradient: DesignStyle } {
  const [accent, gradient] = useSyncExternalStore(subscribe, snapshot).split(' ') as [
    DesignStyle,
    DesignStyle,
  ];
  return { accent, gradient };
}
