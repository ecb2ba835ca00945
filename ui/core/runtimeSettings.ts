import { getRuntimeSettings, type RuntimeSettings } from './commands';
import { PROVIDER_API_BASES } from './config';
import { isPlainObject } from './storage';

// Addresses the host knows at run time (its environment), read once per page.
// Anything the host leaves unset, or a host without the command, keeps the
// page's build-time defaults; the two links are simply not shown then.

export type BuiltInProviderId = keyof typeof PROVIDER_API_BASES;

export interface PageSettings {
  /** API base of each built-in provider, without a trailing slash. */
  apiBases: Record<BuiltInProviderId, string>;
  productSiteUrl: string | null;
  sourceUrl: string | null;
  /** The accounts backend, or null when either its address or its key is unset. */
  accounts: { url: string; key: string } | null;
  /**
   * The web page a sign-up's confirmation link opens in the browser: its own
   * setting, else the product site's "/auth/confirmed", else the public site's.
   */
  accountsConfirmationUrl: string;
  /** Base of the transcription API (OpenAI's form): its own setting, else the OpenAI base. */
  transcriptionApiBase: string;
  /** Base address of the voice detector's files, or null to serve them from the app. */
  voiceAssetBase: string | null;
}

/** The host's names for the providers' bases. */
const HOST_BASE_KEYS: Record<BuiltInProviderId, keyof RuntimeSettings['apiBases']> = {
  openai: 'openai',
  claude: 'anthropic',
  grok: 'xai',
  gemini: 'gemini',
};

/** Where a confirmation link leads when nothing else is set. */
export const DEFAULT_CONFIRMATION_URL = 'https://quenvar.app/auth/confirmed';

const httpAddress = (value: unknown): string | null => {
  if (typeof value !== 'string') return null;
  const text = value.trim().replace(/\/+$/, '');
  return /^https?:\/\/\S+$/i.test(text) ? text : null;
};

const accountsFrom = (value: unknown): PageSettings['accounts'] => {
  if (!isPlainObject(value)) return null;
  const url = httpAddress(value.url);
  const key = typeof value.key === 'string' ? value.key.trim() : '';
  return url && key ? { url, key } : null;
};

/** The page's settings from the host's answer (anything unusable counts as unset). */
export function pageSettingsFrom(answer: unknown): PageSettings {
  const record = isPlainObject(answer) ? answer : {};
  const bases = isPlainObject(record.apiBases) ? record.apiBases : {};
  const apiBases = { ...PROVIDER_API_BASES } as Record<BuiltInProviderId, string>;
  for (const id of Object.keys(HOST_BASE_KEYS) as BuiltInProviderId[]) {
    apiBases[id] = httpAddress(bases[HOST_BASE_KEYS[id]]) ?? PROVIDER_API_BASES[id];
  }
  const productSiteUrl = httpAddress(record.productSiteUrl);
  return {
    apiBases,
    productSiteUrl,
    sourceUrl: httpAddress(record.sourceUrl),
    accounts: accountsFrom(record.accounts),
    accountsConfirmationUrl:
      httpAddress(record.accountsConfirmationUrl) ??
      (productSiteUrl ? `${productSiteUrl}/auth/confirmed` : DEFAULT_CONFIRMATION_URL),
    transcriptionApiBase: httpAddress(record.transcriptionApiBase) ?? apiBases.openai,
    voiceAssetBase: httpAddress(record.voiceAssetBase),
  };
}

let cached: Promise<PageSettings> | undefined;

/** The run-time settings, asked of the host once per page. Never rejects. */
export function loadPageSettings(): Promise<PageSettings> {
  cached ??= getRuntimeSettings().then(pageSettingsFrom, (error: unknown) => {
    console.warn('[ui] Run-time settings unavailable, using the built-in defaults:', error);
    return pageSettingsFrom(null);
  });
  return cached;
}

/** Forgets the cached answer (tests). */
export function forgetPageSettings(): void {
  cached = undefined;
}
