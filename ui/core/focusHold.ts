// Native dialogs (the file chooser, a confirmation) take the focus from the
// overlay window, which would close its panels, and the panel that opened the
// dialog with them. While a hold is taken, a focus loss is not a reason to
// close anything.

let holds = 0;

/** Takes a hold; the answer releases it (a second call does nothing). */
export function holdFocusLoss(): () => void {
  holds++;
  let released = false;
  return () => {
    if (released) return;
    released = true;
    holds--;
  };
}

export const isFocusLossHeld = () => holds > 0;

/** Runs `work` under a hold. */
export async function whileFocusHeld<T>(work: () => Promise<T>): Promise<T> {
  const release = holdFocusLoss();
  try {
    return await work();
  } finally {
    release();
  }
}
