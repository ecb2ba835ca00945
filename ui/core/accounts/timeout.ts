// The backend's client waits as long as the network lets it; a screen that
// waits with it stays busy for good. Each call the screens wait for gets a
// deadline instead.

export const ACCOUNTS_TIMEOUT_MS = 15_000;
export const NO_ANSWER =
  'The accounts service did not answer in time. Check your connection and try again.';

/** The promise's outcome, or a rejection with `message` once `ms` have passed. */
export function withTimeout<T>(
  promise: Promise<T>,
  ms: number = ACCOUNTS_TIMEOUT_MS,
  message: string = NO_ANSWER,
): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const deadline = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(message)), ms);
  });
  return Promise.race([promise, deadline]).finally(() => clearTimeout(timer));
}
