import { exportConversationToFile } from './export';
import { loadChatHistory } from './history';

// While the overlay runs, the newest conversation is exported once a minute.
// The timer belongs to this module so that starting it again replaces it.

export const REAL_TIME_EXPORT_INTERVAL_MS = 60_000;

let realTimeExportTimer: ReturnType<typeof setInterval> | undefined;

/**
 * Every 60 seconds, exports the newest conversation (the first of the list).
 * Starting again replaces the earlier timer. Returns the function that stops it.
 */
export function startRealTimeExport(): () => void {
  stopRealTimeExport();
  const timer = setInterval(() => {
    try {
      const conversations = loadChatHistory();
      if (conversations.length > 0) {
        exportConversationToFile(conversations[0]).catch((error: unknown) =>
          console.error('Real-time export error:', error),
        );
      }
    } catch (error) {
      console.error('Real-time export error:', error);
    }
  }, REAL_TIME_EXPORT_INTERVAL_MS);
  realTimeExportTimer = timer;
  console.log('Real-time export started - exporting every 60 seconds');
  return () => {
    if (realTimeExportTimer === timer) stopRealTimeExport();
  };
}

export function stopRealTimeExport(): void {
  if (realTimeExportTimer !== undefined) clearInterval(realTimeExportTimer);
  realTimeExportTimer = undefined;
}
