const HOUR_MS = 3_600_000;

const clockOptions: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit' };

/** Two-digit hour and minute, local time. */
export const clockTime = (time: number) => new Date(time).toLocaleTimeString([], clockOptions);

/**
 * When a conversation was last updated: the time of day within a day, the
 * weekday and time within a week, else the month and day.
 */
export function recentTime(updatedAt: number, now: number = Date.now()): string {
  const hours = (now - updatedAt) / HOUR_MS;
  const date = new Date(updatedAt);
  if (hours < 24) return date.toLocaleTimeString([], clockOptions);
  if (hours < 168) return date.toLocaleString([], { weekday: 'short', ...clockOptions });
  return date.toLocaleDateString([], { month: 'short', day: 'numeric' });
}

/** A tool activity's local time of day, with seconds. */
export const activityTime = (time: number) => new Date(time).toLocaleTimeString();
