import { randomUUID } from 'node:crypto';

export interface Confirmation {
  /** Sent to the client, which answers with it. */
  id: string;
  /** True when the user allowed the call; false on denial, timeout or cancellation. */
  allowed: Promise<boolean>;
}

/**
 * Questions to the user that a tool call waits on. An answer arrives by id
 * from another request; a question nobody answers in time, or whose request
 * goes away, counts as a denial, so a forgotten prompt never runs the tool.
 */
export class PendingConfirmations {
  private readonly pending = new Map<string, (allowed: boolean) => void>();

  constructor(private readonly timeoutMs: number) {}

  ask(signal: AbortSignal | undefined): Confirmation {
    // Random rather than the provider's call id: ids must not be guessable or shared across requests.
    const id = randomUUID();
    const allowed = new Promise<boolean>((resolve) => {
      const settle = (value: boolean) => {
        if (!this.pending.delete(id)) return;
        clearTimeout(timer);
        signal?.removeEventListener('abort', onAbort);
        resolve(value);
      };
      const onAbort = () => settle(false);
      const timer = setTimeout(() => settle(false), this.timeoutMs);
      timer.unref();
      this.pending.set(id, settle);
      if (signal?.aborted) settle(false);
      else signal?.addEventListener('abort', onAbort, { once: true });
    });
    return { id, allowed };
  }

  /** Settles a waiting question; false when none with this id is waiting. */
  answer(id: string, allowed: boolean): boolean {
    const settle = this.pending.get(id);
    if (!settle) return false;
    settle(allowed);
    return true;
  }

  get size(): number {
    return this.pending.size;
  }
}
