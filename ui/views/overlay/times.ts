const clockOptions: Intl.DateTimeFormatOptions = { hour: '2-digit', minute: '2-digit' };

/** Two-digit hour and minute, local time. */
export const clockTime = (time: number) => new Date(time).toLocaleTimeString([], clockOptions);

/** A tool activity's local time of day, with seconds. */
export const activityTime = (time: number) => new Date(time).toLocaleTimeString();
