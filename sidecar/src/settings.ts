import os from 'node:os';
import path from 'node:path';
import { fail, ok, type Result } from './result.js';

/** Origins of the app itself: the host's webview scheme and the dev server. */
export const BUILT_IN_ORIGINS = [
  'quenvar://localhost',
  'http://127.0.0.1:1420',
  'http://localhost:1420',
] as const;

export const DEFAULT_PORT = 8765;

export interface ProviderBaseUrls {
  /** OpenAI chat completions base, version segment included (".../v1"). */
  openai: string;
  /** Anthropic messages base, version segment included (".../v1"). */
  anthropic: string;
  /** xAI base, version segment included (".../v1"). */
  xai: string;
  /** Gemini base, version segment included (".../v1beta"). */
  gemini: string;
}

export interface GoogleSettings {
  /** Directory holding one Workspace credentials file per connected e-mail address. */
  credentialsDir: string;
  /** Root address for Gmail, Calendar and Drive calls; undefined means Google's own. */
  apiRootUrl: string | undefined;
  /** Token endpoint override; otherwise the credentials file's "token_uri" is used. */
  tokenUrl: string | undefined;
}

export interface Settings {
  host: string;
  port: number;
  allowedOrigins: ReadonlySet<string>;
  providerBaseUrls: ProviderBaseUrls;
  google: GoogleSettings;
  mcpConfigPath: string;
  /**
   * Largest accepted request body: four 20 MiB images in Base64 (about 107 MiB)
   * with room left for file context and the conversation.
   */
  maxBodyBytes: number;
  /** Characters of earlier conversation sent with a question; older messages go first. */
  historyBudgetChars: number;
  /** How long a tool call waits for the user's approval before it counts as denied. */
  confirmTimeoutMs: number;
  /** Bytes of request bodies received at once, over all requests. */
  maxBodyBytesInFlight: number;
  /** Shared secret every request must carry; undefined lets any local caller in, as before. */
  accessToken: string | undefined;
  /** Secret the pages check this sidecar by, never sent in a request; undefined: no proof. */
  proofKey: string | undefined;
  /** Time allowed for a request's headers, and for the whole request with its body. */
  headersTimeoutMs: number;
  requestTimeoutMs: number;
}

type Env = Record<string, string | undefined>;

/**
 * Reads every setting from the environment once, at start-up. Invalid values
 * are reported instead of silently replaced, so a typo in a base address does
 * not quietly send a user's key to the public API.
 */
export function loadSettings(
  env: Env,
  homeDir: string | undefined,
  cwd: string = safeCwd(),
): Result<Settings> {
  const port = parsePort(env.AGENT_PORT);
  if (!port.ok) return port;

  const baseUrls = loadProviderBaseUrls(env);
  if (!baseUrls.ok) return baseUrls;

  const apiRootUrl = optionalUrl(env, 'GOOGLE_API_ROOT_URL');
  if (!apiRootUrl.ok) return apiRootUrl;
  const tokenUrl = optionalUrl(env, 'GOOGLE_OAUTH_TOKEN_URL');
  if (!tokenUrl.ok) return tokenUrl;

  const historyBudgetChars = countSetting(env, 'QUENVAR_HISTORY_BUDGET_CHARS', 24_000);
  if (!historyBudgetChars.ok) return historyBudgetChars;
  const confirmTimeoutMs = countSetting(env, 'QUENVAR_CONFIRM_TIMEOUT_MS', 120_000);
  if (!confirmTimeoutMs.ok) return confirmTimeoutMs;
  const maxBodyBytesInFlight = countSetting(
    env,
    'QUENVAR_MAX_BODY_BYTES_IN_FLIGHT',
    160 * 1024 * 1024,
  );
  if (!maxBodyBytesInFlight.ok) return maxBodyBytesInFlight;

  const home = homeDir && homeDir.length > 0 ? homeDir : undefined;
  return ok({
    host: '127.0.0.1',
    port: port.value,
    allowedOrigins: new Set([...BUILT_IN_ORIGINS, ...parseOriginList(env.QUENVAR_ALLOWED_ORIGINS)]),
    providerBaseUrls: baseUrls.value,
    google: {
      credentialsDir: resolveCredentialsDir(env, home, cwd),
      apiRootUrl: apiRootUrl.value,
      tokenUrl: tokenUrl.value,
    },
    mcpConfigPath:
      nonEmpty(env.QUENVAR_MCP_CONFIG) ?? path.join(home ?? cwd, '.quenvar', 'mcp.json'),
    maxBodyBytes: 128 * 1024 * 1024,
    historyBudgetChars: historyBudgetChars.value,
    confirmTimeoutMs: confirmTimeoutMs.value,
    maxBodyBytesInFlight: maxBodyBytesInFlight.value,
    accessToken: nonEmpty(env.QUENVAR_SIDECAR_TOKEN),
    proofKey: nonEmpty(env.QUENVAR_SIDECAR_PROOF_KEY),
    headersTimeoutMs: 30_000,
    // Generous for the largest body (about 130 MB) over loopback, short for a client that stalls.
    requestTimeoutMs: 60_000,
  });
}

/** The user's home directory, or undefined where the platform has none. */
export function safeHomeDir(): string | undefined {
  try {
    return os.homedir() || undefined;
  } catch {
    return undefined;
  }
}

function safeCwd(): string {
  try {
    return process.cwd();
  } catch {
    return '.';
  }
}

function parsePort(raw: string | undefined): Result<number> {
  if (raw === undefined || raw.trim() === '') return ok(DEFAULT_PORT);
  const port = Number(raw);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    return fail(`AGENT_PORT must be a port number (0-65535), got "${raw}"`);
  }
  return ok(port);
}

/**
 * Base addresses use the variable names of each provider's own SDK and the
 * same meaning: OPENAI_BASE_URL and XAI_BASE_URL carry the "/v1" segment,
 * ANTHROPIC_BASE_URL and GOOGLE_GEMINI_BASE_URL are the bare host, to which
 * the API version is added here (unless it is already there).
 */
function loadProviderBaseUrls(env: Env): Result<ProviderBaseUrls> {
  const openai = urlSetting(env, 'OPENAI_BASE_URL', 'https://api.openai.com/v1');
  if (!openai.ok) return openai;
  const anthropic = urlSetting(env, 'ANTHROPIC_BASE_URL', 'https://api.anthropic.com');
  if (!anthropic.ok) return anthropic;
  const xai = urlSetting(env, 'XAI_BASE_URL', 'https://api.x.ai/v1');
  if (!xai.ok) return xai;
  const gemini = urlSetting(
    env,
    'GOOGLE_GEMINI_BASE_URL',
    'https://generativelanguage.googleapis.com',
  );
  if (!gemini.ok) return gemini;
  return ok({
    openai: openai.value,
    anthropic: withVersionSegment(anthropic.value, 'v1', ['v1']),
    xai: xai.value,
    gemini: withVersionSegment(gemini.value, 'v1beta', ['v1beta', 'v1', 'v1alpha']),
  });
}

export function withVersionSegment(base: string, version: string, accepted: string[]): string {
  const last = base.split('/').pop() ?? '';
  return accepted.includes(last) ? base : `${base}/${version}`;
}

/** A whole number from 0 up; anything else stops the start rather than being guessed at. */
function countSetting(env: Env, name: string, fallback: number): Result<number> {
  const raw = nonEmpty(env[name]);
  if (raw === undefined) return ok(fallback);
  const value = Number(raw);
  if (!/^\d+$/.test(raw) || !Number.isSafeInteger(value)) {
    return fail(`${name} must be a whole number (0 or more), got "${raw}"`);
  }
  return ok(value);
}

function urlSetting(env: Env, name: string, fallback: string): Result<string> {
  const value = optionalUrl(env, name);
  if (!value.ok) return value;
  return ok(value.value ?? fallback);
}

function optionalUrl(env: Env, name: string): Result<string | undefined> {
  const raw = nonEmpty(env[name]);
  if (raw === undefined) return ok(undefined);
  const url = parseHttpUrl(raw);
  if (!url.ok) return fail(`${name}: ${url.error}`);
  return ok(url.value);
}

/** Accepts only absolute http(s) addresses; returns them without a trailing slash. */
export function parseHttpUrl(raw: string): Result<string> {
  let url: URL;
  try {
    url = new URL(raw.trim());
  } catch {
    return fail(`"${raw}" is not a valid URL`);
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') {
    return fail(`"${raw}" must use http or https`);
  }
  if (url.username || url.password) return fail('URLs with embedded credentials are not accepted');
  return ok(url.toString().replace(/\/+$/, ''));
}

export function parseOriginList(raw: string | undefined): string[] {
  if (!raw) return [];
  return raw
    .split(',')
    .map((origin) => origin.trim().replace(/\/+$/, '').toLowerCase())
    .filter((origin) => origin.length > 0);
}

/**
 * Where the host writes the Workspace credentials file: GOOGLE_MCP_CREDENTIALS_DIR
 * when set (even empty, which means the working directory), else
 * ~/.google_workspace_mcp/credentials, else ./.credentials without a home.
 */
function resolveCredentialsDir(env: Env, home: string | undefined, cwd: string): string {
  const configured = env.GOOGLE_MCP_CREDENTIALS_DIR;
  if (configured !== undefined) return path.resolve(cwd, configured);
  if (home) return path.join(home, '.google_workspace_mcp', 'credentials');
  return path.join(cwd, '.credentials');
}

function nonEmpty(value: string | undefined): string | undefined {
  return value !== undefined && value.trim() !== '' ? value.trim() : undefined;
}
