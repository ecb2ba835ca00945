import { MarkdownBlockSplitter, splitMarkdownBlocks } from './blocks';

const ANSWER = `# Plan

Some **intro** text
over two lines.

- one
- two

  still two

\`\`\`ts
const a = 1;

const b = 2;
\`\`\`

| a | b |
| - | - |
| 1 | 2 |

> quote

Setext heading
--------------
Last paragraph.
`;

describe('MarkdownBlockSplitter', () => {
  it('cuts a text into top-level blocks that join up to the text', () => {
    const blocks = splitMarkdownBlocks(ANSWER);
    expect(blocks.map((block) => block.text).join('')).toBe(ANSWER);
    expect(blocks.map((block) => block.text.split('\n')[0])).toEqual([
      '# Plan',
      'Some **intro** text',
      '- one',
      '```ts',
      '| a | b |',
      '> quote',
      'Setext heading',
      'Last paragraph.',
    ]);
  });

  // Constructs whose meaning changes with what follows them.
  const TRICKY = `Intro line
| x | y |
| - | - |
| 1 | 2 |

- a

- b
  lazy
continued

    indented code

1. first
2) other list
***
para
===
> quote
lazy quote line

<div>
html
</div>

Term  
hard break
---
`;

  it.each([
    ['a typical answer', ANSWER],
    ['constructs that depend on what follows', TRICKY],
  ])(
    'gives the same blocks for %s arriving character by character as parsed whole',
    (_case, whole) => {
      const splitter = new MarkdownBlockSplitter();
      for (let end = 1; end <= whole.length; end++) {
        const text = whole.slice(0, end);
        expect(splitter.split(text)).toEqual(splitMarkdownBlocks(text));
      }
    },
  );

  it('starts afresh for a text that does not extend the previous one', () => {
    const splitter = new MarkdownBlockSplitter();
    splitter.split('# One\n\ntwo');
    expect(splitter.split('other\n\n- list')).toEqual(splitMarkdownBlocks('other\n\n- list'));
    expect(splitter.split('')).toEqual([]);
  });

  it('keeps a text with link or footnote definitions whole, since they resolve across blocks', () => {
    for (const text of [
      'See [the docs][d].\n\nMore.\n\n[d]: https://example.com',
      'A claim.[^1]\n\nMore.\n\n[^1]: The source.',
    ]) {
      expect(splitMarkdownBlocks(text)).toEqual([{ text, start: 0 }]);
    }
  });
});
