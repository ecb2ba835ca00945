// A long, varied answer for the Markdown benchmark, cut into tokens of a few
// characters as a model streams them.

const WORDS =
  'the overlay renders each answer as it streams from the agent while tools run and results arrive in order for the user to read quickly'.split(
    ' ',
  );

function words(count: number, seed: number): string {
  const out: string[] = [];
  for (let i = 0; i < count; i++) out.push(WORDS[(seed * 7 + i * 3) % WORDS.length]);
  return out.join(' ');
}

function section(n: number): string {
  const rows = Array.from(
    { length: 5 },
    (_, i) => `| item ${n}.${i} | ${i * n} | ${words(3, n + i)} |`,
  );
  const code = Array.from(
    { length: 8 },
    (_, i) => `  const value${i} = compute(${i}, ${n}); // ${words(4, i + n)}`,
  );
  return [
    `## Section ${n}: ${words(4, n)}`,
    '',
    `${words(60, n)}, with **bold ${words(2, n + 1)}** and \`inline code\` and a [link](https://example.com/${n}).`,
    '',
    ...Array.from({ length: 5 }, (_, i) => `- ${words(12, n + i)}`),
    '',
    '```ts',
    `function section${n}() {`,
    ...code,
    '}',
    '```',
    '',
    '| Name | Count | Note |',
    '| --- | ---: | --- |',
    ...rows,
    '',
    `> ${words(25, n + 2)}`,
    '',
    '',
  ].join('\n');
}

/** About `count` tokens of Markdown: words with their following spaces, and line breaks. */
export function answerTokens(count: number): string[] {
  const tokens: string[] = [];
  for (let n = 1; tokens.length < count; n++) {
    for (const token of section(n).match(/[^\s]+[ \t]*|\n/g) ?? []) {
      tokens.push(token);
      if (tokens.length === count) break;
    }
  }
  return tokens;
}
