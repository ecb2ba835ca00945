// Cutting text for titles and summaries. Lengths count characters (code
// points), not UTF-16 units, so that no cut falls inside a surrogate pair and
// leaves half an emoji behind.

/** The first `count` characters of `text`. */
export function firstCharacters(text: string, count: number): string {
  let end = 0;
  let taken = 0;
  for (const character of text) {
    if (taken === count) break;
    end += character.length;
    taken++;
  }
  return text.slice(0, end);
}

function hasMoreCharactersThan(text: string, limit: number): boolean {
  // Fewer UTF-16 units than that cannot hold more characters.
  if (text.length <= limit) return false;
  return firstCharacters(text, limit).length < text.length;
}

/**
 * `text` as it is when it has at most `limit` characters; otherwise its first
 * `kept` characters followed by "...".
 */
export function clipText(text: string, limit: number, kept: number = limit): string {
  return hasMoreCharactersThan(text, limit) ? firstCharacters(text, kept) + '...' : text;
}
