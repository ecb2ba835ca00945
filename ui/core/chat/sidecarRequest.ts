import { provesSecret, type Send } from '../secrets/sidecarProof';
import { loadSidecarProofKey } from '../sidecar';
import { sidecarReady, watchSidecarStatus, type SidecarStatus } from '../sidecarStatus';

// A chat request to the sidecar across its restarts, and what the panel says
// when the sidecar cannot be reached. The host restarts a sidecar that stops,
// but hears of the stop a little after a request does: a request that got no
// reply at all first gives the host that moment to say so. Before each
// attempt the server on the port must prove it is the sidecar this host
// started: the request carries the user's key, the meeting's transcript and
// the access token, none of which another program may have.

/** How long a request that got no reply waits for the host to report a stop. */
const STOP_NOTICE_MS = 3000;

/** The error's own text, or a general one when it has none. */
export function failureMessage(error: unknown): string {
  if (error instanceof Error) return error.message || 'An error occurred';
  return typeof error === 'string' && error ? error : 'An error occurred';
}

/** host:port of the sidecar's base address, as the user would look for it. */
function addressOf(serverUrl: string): string {
  try {
    return new URL(serverUrl).host || serverUrl;
  } catch {
    return serverUrl;
  }
}

/** Why a request got no reply, and what the user can do about it. */
export function noAnswerMessage(serverUrl: string, error: unknown): string {
  return (
    `Quenvar's assistant did not answer on ${addressOf(serverUrl)} (${failureMessage(error)}). ` +
    'It restarts by itself when it stops: ask again in a moment. ' +
    'If this keeps happening, quit and start Quenvar again.'
  );
}

const anotherProgram = (serverUrl: string, what: string) =>
  `Another program answers on ${addressOf(serverUrl)} instead of Quenvar's assistant, ${what}. ` +
  "Quit that program (Quenvar's log names it) and start Quenvar again.";

/** The panel's text for a server that could not prove it is Quenvar's assistant. */
export const notOurSidecarMessage = (serverUrl: string) =>
  anotherProgram(
    serverUrl,
    "so the question was not sent to it, nor your API key or the meeting's transcript",
  );

/** The server on the port is not the sidecar this host started. */
export class NotOurSidecarError extends Error {}

/** The panel's text for a reply that is not an answer. */
export function badReplyMessage(serverUrl: string, reply: Response): string {
  // Our own sidecar takes our token: a 403 comes from whatever else holds the port.
  if (reply.status === 403) return anotherProgram(serverUrl, 'and refused the question');
  return `Sidecar error: ${reply.status} ${reply.statusText}`;
}

/**
 * The first status other than ready heard within `ms`, or null when the
 * sidecar stays ready that long or `signal` aborts first.
 */
function statusAfterReady(ms: number, signal: AbortSignal): Promise<SidecarStatus | null> {
  return new Promise((resolve) => {
    const stop = watchSidecarStatus((status) => {
      if (status.state !== 'ready') finish(status);
    });
    const timer = setTimeout(() => finish(null), ms);
    const aborted = () => finish(null);
    signal.addEventListener('abort', aborted, { once: true });
    function finish(status: SidecarStatus | null) {
      clearTimeout(timer);
      signal.removeEventListener('abort', aborted);
      queueMicrotask(stop);
      resolve(status);
    }
  });
}

/**
 * Resolves to true once a sidecar that stopped is ready again, false when the
 * host reports no stop in time. Rejects with the reason when it cannot run
 * again, or when `signal` aborts.
 */
async function restarted(signal: AbortSignal): Promise<boolean> {
  const status = await statusAfterReady(STOP_NOTICE_MS, signal);
  signal.throwIfAborted();
  if (status === null) return false;
  await sidecarReady(signal);
  return true;
}

export interface SidecarRequestOptions {
  /** The sidecar's base address, named in the texts for the user. */
  serverUrl: string;
  signal: AbortSignal;
  /** How the proof is asked for (`fetch` by default). */
  send?: Send;
}

/**
 * Resolves when the server proves it is our sidecar, or when the host has no
 * secret to check against. Rejects with NotOurSidecarError when it fails the
 * proof, and as `send` does when nothing answers.
 */
async function ensureOurSidecar({ serverUrl, signal, send }: SidecarRequestOptions) {
  const secret = await loadSidecarProofKey();
  if (secret === null) return;
  const ask = send ?? ((url, init) => fetch(url, init));
  if (await provesSecret(serverUrl, secret, ask, signal)) return;
  console.error('[ui] The server on the sidecar port could not prove it is ours; sending nothing');
  throw new NotOurSidecarError(notOurSidecarMessage(serverUrl));
}

/**
 * The reply to `request`, sent only to a server that proves it is our
 * sidecar (else it rejects with NotOurSidecarError). A request that gets no
 * reply at all is sent once more when the sidecar turns out to have stopped
 * and comes back; otherwise it fails with a text that says what to do. An
 * abort rejects as it is.
 */
export async function requestSidecar(
  request: () => Promise<Response>,
  options: SidecarRequestOptions,
): Promise<Response> {
  const { serverUrl, signal } = options;
  const attempt = async () => {
    await ensureOurSidecar(options);
    return request();
  };
  try {
    return await attempt();
  } catch (error) {
    if (signal.aborted || error instanceof NotOurSidecarError) throw error;
    console.warn('[ui] No reply from the sidecar; waiting for news of a restart:', error);
    if (!(await restarted(signal)))
      throw new Error(noAnswerMessage(serverUrl, error), { cause: error });
  }
  console.log('[ui] The sidecar is back; sending the question again');
  try {
    return await attempt();
  } catch (error) {
    if (signal.aborted || error instanceof NotOurSidecarError) throw error;
    throw new Error(noAnswerMessage(serverUrl, error), { cause: error });
  }
}
