/**
 * Plain-text line logger. Progress goes to stdout, problems to stderr, each
 * line starting with a bracketed tag so the host's relayed output stays
 * greppable. Callers pass only non-secret text: keys and tokens are never
 * handed to the logger, at most their lengths.
 */
export interface Logger {
  info(tag: string, message: string): void;
  warn(tag: string, message: string): void;
  error(tag: string, message: string): void;
}

export const consoleLogger: Logger = {
  info: (tag, message) => process.stdout.write(`[${tag}] ${message}\n`),
  warn: (tag, message) => process.stderr.write(`[${tag}] ${message}\n`),
  error: (tag, message) => process.stderr.write(`[${tag}] ${message}\n`),
};

/** Collects lines in memory; used where output must be inspected or kept quiet. */
export function memoryLogger(): Logger & { lines: string[] } {
  const lines: string[] = [];
  const push = (level: string) => (tag: string, message: string) => {
    lines.push(`${level} [${tag}] ${message}`);
  };
  return { lines, info: push('info'), warn: push('warn'), error: push('error') };
}

export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return String(error);
}
