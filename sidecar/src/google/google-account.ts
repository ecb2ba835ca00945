import type { OAuth2Client } from 'google-auth-library';
import type { Logger } from '../log.js';
import type { GoogleSettings } from '../settings.js';
import { parseHttpUrl } from '../settings.js';
import { AccountNotConnectedError, type AccountNotice } from '../tools/agent-tool.js';
import { findCredentialsFile, readCredentials } from './credentials.js';

const DEFAULT_TOKEN_URL = 'https://oauth2.googleapis.com/token';

export const GOOGLE_NOT_CONNECTED: AccountNotice = {
  provider: 'google',
  content:
    'Google is not connected. Open Settings → Integrations and connect Google Suite, then ask again.',
};

export const GOOGLE_RECONNECT: AccountNotice = {
  provider: 'google',
  content:
    'Google access has expired or was revoked. Open Settings → Integrations, connect Google Suite again, then ask again.',
};

/**
 * The user's connected Google account, read from the credentials file the
 * host writes. The OAuth client is kept while the file is unchanged so that a
 * refreshed access token is reused across requests; a newer file (a reconnect)
 * replaces it.
 */
export class GoogleAccount {
  private cached: { path: string; mtimeMs: number; client: OAuth2Client } | undefined;

  constructor(
    private readonly settings: GoogleSettings,
    private readonly logger: Logger,
  ) {}

  /** The notice to show when no usable credentials file exists, else null. */
  async check(): Promise<AccountNotice | null> {
    return (await findCredentialsFile(this.settings.credentialsDir)) ? null : GOOGLE_NOT_CONNECTED;
  }

  /** An authorised client; throws AccountNotConnectedError when there is none. */
  async client(): Promise<OAuth2Client> {
    const file = await findCredentialsFile(this.settings.credentialsDir);
    if (!file) throw new AccountNotConnectedError(GOOGLE_NOT_CONNECTED);
    if (this.cached && this.cached.path === file.path && this.cached.mtimeMs === file.mtimeMs) {
      return this.cached.client;
    }
    const credentials = await readCredentials(file.path);
    if (!credentials.ok) {
      this.logger.warn('google', `Ignoring credentials file: ${credentials.error}`);
      throw new AccountNotConnectedError(GOOGLE_RECONNECT);
    }
    const tokenUrl = this.tokenUrl(credentials.value.tokenUri);
    const { OAuth2Client } = await import('google-auth-library');
    const client = new OAuth2Client({
      clientId: credentials.value.clientId || undefined,
      clientSecret: credentials.value.clientSecret || undefined,
      endpoints: { oauth2TokenUrl: tokenUrl },
    });
    client.setCredentials({
      access_token: credentials.value.accessToken || null,
      refresh_token: credentials.value.refreshToken ?? null,
      expiry_date: credentials.value.expiryMs ?? null,
      token_type: 'Bearer',
    });
    client.on('tokens', (tokens) => {
      this.logger.info(
        'google',
        `Access token refreshed (length ${tokens.access_token?.length ?? 0})`,
      );
    });
    this.logger.info(
      'google',
      `Loaded Google credentials (access token length ${credentials.value.accessToken.length}, refresh token ${credentials.value.refreshToken ? 'present' : 'absent'})`,
    );
    this.cached = { path: file.path, mtimeMs: file.mtimeMs, client };
    return client;
  }

  private tokenUrl(fromFile: string | undefined): string {
    if (this.settings.tokenUrl) return this.settings.tokenUrl;
    if (fromFile) {
      const parsed = parseHttpUrl(fromFile);
      if (parsed.ok && isSafeTokenUrl(parsed.value)) return parsed.value;
      this.logger.warn(
        'google',
        'Ignoring token_uri in credentials file: it must be https (or http on loopback)',
      );
    }
    return DEFAULT_TOKEN_URL;
  }
}

/** The refresh token and client secret travel to this address: no plain HTTP off the machine. */
function isSafeTokenUrl(address: string): boolean {
  const url = new URL(address);
  if (url.protocol === 'https:') return true;
  return url.hostname === '127.0.0.1' || url.hostname === 'localhost' || url.hostname === '[::1]';
}
