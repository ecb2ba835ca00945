import { getSidecarStatus } from './commands';
import { listen } from './host';

// The host prepares the sidecar (installs, builds, starts it) while the
// overlay is already up, or finds it cannot (no Node.js, too old a one). It
// also starts the sidecar again when it stops, and then says so. The page
// hears each change; a question asked meanwhile waits for the sidecar. A host
// without the command has its sidecar ready before the page loads.

export type SidecarState = 'preparing' | 'ready' | 'unavailable';

export interface SidecarStatus {
  state: SidecarState;
  /** The current step while preparing. */
  step: string;
  /** Why it cannot run, and what to do, when unavailable. */
  message: string;
  /** Preparing because the sidecar stopped and is being started again. */
  restarting: boolean;
}

export const SIDECAR_STATUS_EVENT = 'sidecar-status';

export const SIDECAR_READY: SidecarStatus = {
  state: 'ready',
  step: '',
  message: '',
  restarting: false,
};

function statusFrom(value: unknown): SidecarStatus {
  if (typeof value !== 'object' || value === null) return SIDECAR_READY;
  const record = value as Record<string, unknown>;
  const state = record.state;
  if (state !== 'preparing' && state !== 'unavailable') return SIDECAR_READY;
  return {
    state,
    step: typeof record.step === 'string' ? record.step : '',
    message: typeof record.message === 'string' ? record.message : '',
    restarting: state === 'preparing' && record.restarting === true,
  };
}

/**
 * Calls `onChange` with the current status and with every change until the
 * returned function is called.
 */
export function watchSidecarStatus(onChange: (status: SidecarStatus) => void): () => void {
  let stopped = false;
  let stopListening: (() => void) | undefined;
  let heard = false;
  listen<unknown>(SIDECAR_STATUS_EVENT, ({ payload }) => {
    heard = true;
    if (!stopped) onChange(statusFrom(payload));
  })
    .then((unlisten) => {
      if (stopped) unlisten();
      else stopListening = unlisten;
      return getSidecarStatus();
    })
    // An event that came first is newer than this answer.
    .then((answer) => !stopped && !heard && onChange(statusFrom(answer)))
    .catch(() => !stopped && !heard && onChange(SIDECAR_READY));
  return () => {
    stopped = true;
    stopListening?.();
  };
}

/**
 * Resolves once the sidecar is ready; rejects with the reason when it cannot
 * run, or when `signal` aborts.
 */
export function sidecarReady(signal?: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    const stop = watchSidecarStatus((status) => {
      if (status.state === 'preparing') return;
      finish();
      if (status.state === 'ready') resolve();
      else reject(new Error(status.message || 'The assistant cannot start.'));
    });
    const aborted = () => {
      finish();
      reject(new DOMException('Aborted', 'AbortError'));
    };
    function finish() {
      queueMicrotask(stop);
      signal?.removeEventListener('abort', aborted);
    }
    signal?.addEventListener('abort', aborted, { once: true });
  });
}
