/**
 * The value at a dotted path such as "choices[0].message.content", or
 * undefined when any step is missing. One bracketed index per segment.
 */
export function getNestedValue(object: unknown, path: string): unknown {
  let current: unknown = object;
  for (const segment of path.split('.')) {
    const open = segment.indexOf('[');
    const close = segment.indexOf(']', open);
    if (open >= 0 && close > open) {
      current = step(current, segment.slice(0, open));
      current = step(current, Number.parseInt(segment.slice(open + 1, close), 10));
    } else {
      current = step(current, segment);
    }
    if (current === undefined) return undefined;
  }
  return current;
}

function step(from: unknown, key: string | number): unknown {
  if (from === null || typeof from !== 'object') return undefined;
  return (from as Record<string | number, unknown>)[key];
}
