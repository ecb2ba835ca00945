import { AccountNotConnectedError } from '../tools/agent-tool.js';
import { GOOGLE_NOT_CONNECTED, GOOGLE_RECONNECT } from './google-account.js';

interface GaxiosLike {
  status?: number;
  response?: { status?: number; data?: unknown };
  message?: string;
}

/**
 * Rewrites a failed Google call into an error for the stream: a grant that no
 * longer works becomes AccountNotConnectedError (the user must reconnect),
 * anything else keeps Google's own message.
 */
export function toToolError(error: unknown): Error {
  if (error instanceof AccountNotConnectedError) return error;
  const failure = (error ?? {}) as GaxiosLike;
  const status = failure.response?.status ?? failure.status;
  const data = failure.response?.data as
    { error?: unknown; error_description?: unknown } | undefined;
  const oauthCode = typeof data?.error === 'string' ? data.error : undefined;
  if (oauthCode === 'invalid_grant' || oauthCode === 'unauthorized_client' || status === 401) {
    return new AccountNotConnectedError(GOOGLE_RECONNECT);
  }
  if (failure.message === 'No refresh token is set.') {
    return new AccountNotConnectedError(GOOGLE_NOT_CONNECTED);
  }
  const apiMessage =
    typeof data?.error === 'object' &&
    data.error !== null &&
    typeof (data.error as { message?: unknown }).message === 'string'
      ? (data.error as { message: string }).message
      : undefined;
  const text = apiMessage ?? failure.message ?? String(error);
  return new Error(
    status ? `Google API error (${status}): ${text}` : `Google API request failed: ${text}`,
  );
}

/** Runs one Google call, translating its failure. */
export async function callGoogle<T>(run: () => Promise<T>): Promise<T> {
  try {
    return await run();
  } catch (error) {
    throw toToolError(error);
  }
}
