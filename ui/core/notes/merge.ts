// The parts' notes are merged into one in the meeting's order. When they are
// too long together for one request, neighbouring parts are merged in groups
// first and the groups' notes merged after, so order is kept at every level.

/**
 * The notes in consecutive groups of at most `max` characters in all (and
 * at least two notes each, so every round shrinks the list), in order.
 */
export function mergeGroups(notes: readonly string[], max: number): string[][] {
  const groups: string[][] = [];
  let current: string[] = [];
  let used = 0;
  for (const text of notes) {
    if (current.length >= 2 && used + text.length > max) {
      groups.push(current);
      current = [];
      used = 0;
    }
    current.push(text);
    used += text.length;
  }
  if (current.length > 0) {
    // A lone last note joins the group before it rather than being merged on its own.
    if (current.length === 1 && groups.length > 0) groups.at(-1)!.push(current[0]!);
    else groups.push(current);
  }
  return groups;
}
