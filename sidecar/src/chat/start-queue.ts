/**
 * Lets new chats start one per turn of the event loop. Starting a chat (the
 * AI SDK's set-up of a provider call, up to the request leaving) takes
 * milliseconds of CPU, all of it in one run of promise callbacks. When many
 * questions arrive together, starting them back to back would hold up the
 * chunks that answers already under way are waiting to pass on; between two
 * starts the event loop reads what has arrived on open connections first.
 * One chat alone waits a single turn, well under a millisecond.
 */
export class StartQueue {
  private readonly waiting: (() => void)[] = [];
  private scheduled = false;

  /** Resolves when it is the caller's turn to start. */
  turn(): Promise<void> {
    return new Promise((resolve) => {
      this.waiting.push(resolve);
      this.schedule();
    });
  }

  private schedule(): void {
    if (this.scheduled || this.waiting.length === 0) return;
    this.scheduled = true;
    // An immediate queued from inside an immediate runs in the next turn,
    // after that turn has read the sockets.
    setImmediate(() => {
      this.scheduled = false;
      this.waiting.shift()?.();
      this.schedule();
    });
  }
}
