// Generated ids are a prefix, the time in milliseconds and a random suffix.

/** The base-36 digits of a random fraction (the part after "0."), at most `max` of them. */
export function randomBase36(max?: number, random: () => number = Math.random): string {
  const digits = random().toString(36).slice(2);
  return max === undefined ? digits : digits.slice(0, max);
}
