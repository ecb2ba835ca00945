import * as commands from './commands';

/** Reads the host's version; rejects when the host cannot answer. */
export async function readAppVersion(): Promise<string> {
  // Outside the host there is no answer at all.
  const version: string | undefined = await commands.getAppVersion();
  if (typeof version !== 'string') throw new Error('the host gave no version');
  return version;
}

/** The host's version text, or "Unknown" when it cannot be read. */
export async function getAppVersion(): Promise<string> {
  try {
    return await readAppVersion();
  } catch (error) {
    console.error('Failed to get app version:', error);
    return 'Unknown';
  }
}
