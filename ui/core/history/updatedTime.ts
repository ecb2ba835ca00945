// When a conversation was last updated, as the history browser's rows and
// the overlay's recent conversations show it. Formatters are made once:
// building an Intl.DateTimeFormat costs far more than formatting with it, and
// a list renders dozens of times.

const HOUR_MS = 3_600_000;
const clock = { hour: '2-digit', minute: '2-digit' } as const;

let formats:
  | { time: Intl.DateTimeFormat; weekday: Intl.DateTimeFormat; date: Intl.DateTimeFormat }
  | undefined;

function userFormats() {
  formats ??= {
    time: new Intl.DateTimeFormat(undefined, clock),
    weekday: new Intl.DateTimeFormat(undefined, { weekday: 'short', ...clock }),
    date: new Intl.DateTimeFormat(undefined, { month: 'short', day: 'numeric' }),
  };
  return formats;
}

/**
 * By hours elapsed, not by calendar day: the time of day within 24 hours,
 * the short weekday and time within a week, else the month and day.
 */
export function updatedTime(updatedAt: number, now: number = Date.now()): string {
  const hours = (now - updatedAt) / HOUR_MS;
  const { time, weekday, date } = userFormats();
  if (hours < 24) return time.format(updatedAt);
  if (hours < 168) return weekday.format(updatedAt);
  return date.format(updatedAt);
}
