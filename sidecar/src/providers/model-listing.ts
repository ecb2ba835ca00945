import { errorText } from '../log.js';
import { fail, ok, type Result } from '../result.js';
import { parseHttpUrl } from '../settings.js';
import { keyPlacement, type ProviderAuth } from './provider-auth.js';

export interface ListingRequest extends ProviderAuth {
  baseUrl: string;
  apiKey?: string | undefined;
}

export type Fetch = typeof fetch;

const LISTING_TIMEOUT_MS = 10_000;
/** Enough of a server's error text to read; a whole HTML page is not. */
const MAX_DETAIL_CHARS = 300;

/**
 * The model ids of an OpenAI-compatible server, sorted and without
 * duplicates: `GET <base>/models` (the base carries its "/v1"), or, when the
 * server has no such path, Ollama's own `GET /api/tags`. Only ids come back,
 * never the reply itself, and redirects are not followed: the listing reaches
 * exactly the address the user typed and nothing else. Failures are texts
 * for the user that carry the server's own words.
 */
export async function listModels(
  request: ListingRequest,
  fetchImpl: Fetch = fetch,
  timeoutMs = LISTING_TIMEOUT_MS,
): Promise<Result<string[]>> {
  const base = parseHttpUrl(request.baseUrl);
  if (!base.ok) return fail(`The base address is not usable: ${base.error}.`);
  const key = request.apiKey?.trim() || undefined;
  const openAiStyle = await getJson(`${base.value}/models`, request, key, fetchImpl, timeoutMs);
  if (openAiStyle.ok) return idsFrom(openAiStyle.value, base.value);
  if (openAiStyle.error.status === 404) {
    const tagsUrl = new URL('/api/tags', base.value).toString();
    const ollama = await getJson(tagsUrl, request, key, fetchImpl, timeoutMs);
    if (ollama.ok) return idsFrom(ollama.value, base.value);
  }
  return fail(openAiStyle.error.message);
}

interface ListingFailure {
  status?: number;
  message: string;
}

async function getJson(
  url: string,
  auth: ProviderAuth,
  key: string | undefined,
  fetchImpl: Fetch,
  timeoutMs: number,
): Promise<Result<unknown, ListingFailure>> {
  const { headers, query } = keyPlacement(auth, key);
  const address = new URL(url);
  for (const [name, value] of Object.entries(query)) address.searchParams.set(name, value);
  const shown = url;
  let reply: Response;
  try {
    reply = await fetchImpl(address, {
      method: 'GET',
      headers: { accept: 'application/json', ...headers },
      redirect: 'error',
      signal: AbortSignal.timeout(timeoutMs),
    });
  } catch (error) {
    const cause = error instanceof Error && error.cause ? error.cause : error;
    const detail =
      error instanceof Error && error.name === 'TimeoutError'
        ? `no answer within ${Math.round(timeoutMs / 1000)} s`
        : errorText(cause);
    return fail({
      message: `Could not reach ${shown}: ${detail}. Check the address and that the server is running.`,
    });
  }
  const text = await reply.text().catch(() => '');
  if (!reply.ok) {
    const said = serverWords(text);
    return fail({
      status: reply.status,
      message: `The server refused to list its models (${reply.status}${reply.statusText ? ` ${reply.statusText}` : ''})${said ? `: ${said}` : '.'}`,
    });
  }
  try {
    return ok(JSON.parse(text) as unknown);
  } catch {
    return fail({ message: `${shown} did not answer with a model list (the reply is not JSON).` });
  }
}

/** The message a server put in its error reply, whatever shape it used. */
export function serverWords(body: string): string {
  let said = body.trim();
  try {
    const parsed = JSON.parse(body) as unknown;
    const found = messageIn(parsed);
    if (found) said = found;
  } catch {
    // Not JSON: the text itself is what the server said.
  }
  said = said.replace(/\s+/g, ' ');
  return said.length > MAX_DETAIL_CHARS ? `${said.slice(0, MAX_DETAIL_CHARS - 1)}…` : said;
}

function messageIn(value: unknown): string | undefined {
  if (typeof value === 'string') return value;
  if (typeof value !== 'object' || value === null) return undefined;
  const record = value as Record<string, unknown>;
  return messageIn(record.error) ?? messageIn(record.message) ?? messageIn(record.detail);
}

/** Ids from an OpenAI-style `data` list or Ollama's `models` list. */
function idsFrom(body: unknown, base: string): Result<string[]> {
  const record = typeof body === 'object' && body !== null ? (body as Record<string, unknown>) : {};
  const list = Array.isArray(record.data)
    ? record.data
    : Array.isArray(record.models)
      ? record.models
      : undefined;
  if (!list) return fail(`${base} answered, but not with a model list.`);
  const ids = new Set<string>();
  for (const entry of list) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { id, name, model } = entry as Record<string, unknown>;
    const value = [id, name, model].find((v) => typeof v === 'string' && v !== '');
    if (typeof value === 'string') ids.add(value);
  }
  return ok([...ids].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0)));
}
