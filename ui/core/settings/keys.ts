/** Local-storage keys shared by every window of the application. */
export const STORAGE_KEYS = {
  SETTINGS: 'settings',
  THEME: 'theme',
  CHAT_HISTORY: 'chat_history',
  CUSTOM_PROVIDERS: 'custom_providers',
  DESIGN_ACCENT: 'design_accent',
  DESIGN_GRADIENT: 'design_gradient',
} as const;
