import { readdir, readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { errorText } from '../log.js';
import { fail, ok, type Result } from '../result.js';

/**
 * The Workspace credentials file the host writes after a Google connect,
 * one per e-mail address: "<email>.json" in the credentials directory.
 */
export interface WorkspaceCredentials {
  clientId: string;
  clientSecret: string;
  accessToken: string;
  refreshToken: string | undefined;
  /** Milliseconds since the epoch; undefined when the file gives no expiry. */
  expiryMs: number | undefined;
  tokenUri: string | undefined;
  scopes: string[];
}

export interface CredentialsFile {
  path: string;
  mtimeMs: number;
}

/**
 * Picks the most recently written credentials file. Files for earlier
 * accounts stay in the directory until a disconnect, so the newest is the
 * account the user connected last.
 */
export async function findCredentialsFile(dir: string): Promise<CredentialsFile | undefined> {
  let names: string[];
  try {
    names = await readdir(dir);
  } catch {
    return undefined;
  }
  const candidates: CredentialsFile[] = [];
  for (const name of names) {
    if (!name.endsWith('.json')) continue;
    const filePath = path.join(dir, name);
    try {
      const info = await stat(filePath);
      if (info.isFile()) candidates.push({ path: filePath, mtimeMs: info.mtimeMs });
    } catch {
      // Removed between listing and stat: a disconnect in progress.
    }
  }
  candidates.sort((a, b) => b.mtimeMs - a.mtimeMs);
  return candidates[0];
}

export async function readCredentials(filePath: string): Promise<Result<WorkspaceCredentials>> {
  let raw: unknown;
  try {
    raw = JSON.parse(await readFile(filePath, 'utf8'));
  } catch (error) {
    return fail(`cannot read ${path.basename(filePath)}: ${errorText(error)}`);
  }
  return parseCredentials(raw);
}

export function parseCredentials(raw: unknown): Result<WorkspaceCredentials> {
  if (typeof raw !== 'object' || raw === null) return fail('credentials file is not a JSON object');
  const doc = raw as Record<string, unknown>;
  const accessToken = typeof doc.token === 'string' ? doc.token : '';
  const refreshToken =
    typeof doc.refresh_token === 'string' && doc.refresh_token ? doc.refresh_token : undefined;
  if (!accessToken && !refreshToken) {
    return fail('credentials file holds neither an access nor a refresh token');
  }
  return ok({
    clientId: typeof doc.client_id === 'string' ? doc.client_id : '',
    clientSecret: typeof doc.client_secret === 'string' ? doc.client_secret : '',
    accessToken,
    refreshToken,
    expiryMs: typeof doc.expiry === 'string' ? parseExpiry(doc.expiry) : undefined,
    tokenUri: typeof doc.token_uri === 'string' && doc.token_uri ? doc.token_uri : undefined,
    scopes: Array.isArray(doc.scopes)
      ? doc.scopes.filter((s): s is string => typeof s === 'string' && s !== '')
      : [],
  });
}

/**
 * "expiry" is a UTC time written without a zone suffix and with six fraction
 * digits ("2023-11-14T23:13:19.123000"); read it as UTC to the millisecond.
 */
export function parseExpiry(text: string): number | undefined {
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(Z|[+-]00:?00)?$/.exec(
    text.trim(),
  );
  if (!match) return undefined;
  const [, y, mo, d, h, mi, s, fraction] = match;
  const ms = fraction ? Number(fraction.slice(0, 3).padEnd(3, '0')) : 0;
  const value = Date.UTC(
    Number(y),
    Number(mo) - 1,
    Number(d),
    Number(h),
    Number(mi),
    Number(s),
    ms,
  );
  return Number.isFinite(value) ? value : undefined;
}
