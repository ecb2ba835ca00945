// Whether the meeting's transcript goes with the user's questions. Listening
// attaches it; it stays attached after listening stops only as long as the
// user keeps it (a chip on the question bar says so and removes it), and a
// conversation opened or started after the meeting never gets it unasked.

export interface AttachmentState {
  attached: boolean;
  listening: boolean;
  /** When listening last stopped; null while listening or before the first meeting. */
  stoppedAt: number | null;
}

export interface TranscriptAttachment {
  getState(): AttachmentState;
  subscribe(listener: () => void): () => void;
  attach(): void;
  detach(): void;
  setListening(listening: boolean): void;
  /** The question box moved to another conversation, new or reopened. */
  conversationChanged(): void;
}

const INITIAL: AttachmentState = Object.freeze({
  attached: false,
  listening: false,
  stoppedAt: null,
});

export function createTranscriptAttachment(now: () => number = Date.now): TranscriptAttachment {
  let state = INITIAL;
  const listeners = new Set<() => void>();
  const change = (fields: Partial<AttachmentState>) => {
    const next = { ...state, ...fields };
    if (
      next.attached === state.attached &&
      next.listening === state.listening &&
      next.stoppedAt === state.stoppedAt
    ) {
      return;
    }
    state = next;
    for (const listener of listeners) listener();
  };
  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    attach: () => change({ attached: true }),
    detach: () => change({ attached: false }),
    setListening(listening) {
      if (listening === state.listening) return;
      if (listening) change({ listening, attached: true, stoppedAt: null });
      else change({ listening, stoppedAt: now() });
    },
    conversationChanged() {
      // While the meeting goes on, every question may be about it.
      if (!state.listening) change({ attached: false });
    },
  };
}
