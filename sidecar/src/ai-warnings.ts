import type { Logger } from './log.js';

/**
 * Sends the AI SDK's provider warnings (an unsupported setting, a model it
 * does not know) through our logger as one tagged line, instead of its own
 * multi-line console output.
 */
export function routeAiWarnings(logger: Logger): void {
  globalThis.AI_SDK_LOG_WARNINGS = ({ warnings, provider, model }) => {
    if (warnings.length === 0) return;
    const text = warnings.map((warning) => JSON.stringify(warning)).join('; ');
    logger.warn('ai', `${provider} ${model}: ${text}`);
  };
}
