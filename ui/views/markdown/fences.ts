// Whether a Markdown text ends inside a fenced code block: the fence has
// opened and its closing line has not arrived yet (a streamed answer).

const FENCE = /^ {0,3}(`{3,}|~{3,})(.*)$/;

export function endsInOpenFence(text: string): boolean {
  let open: string | null = null;
  for (const line of text.split('\n')) {
    const match = FENCE.exec(line);
    if (!match) continue;
    const [, fence, rest] = match;
    if (open === null) {
      // A backtick fence's info string may not contain backticks.
      if (fence[0] === '`' && rest.includes('`')) continue;
      open = fence;
    } else if (fence[0] === open[0] && fence.length >= open.length && rest.trim() === '') {
      open = null;
    }
  }
  return open !== null;
}
