import { endsInOpenFence } from './fences';

describe('endsInOpenFence', () => {
  it.each([
    ['plain text', 'Some *text*', false],
    ['an opened fence', '```ts\nconst x', true],
    ['a closed fence', '```ts\nconst x\n```', false],
    ['a longer closing fence', '```\ncode\n`````', false],
    ['a shorter inner fence does not close', '````\n```\nstill code', true],
    ['tildes are not closed by backticks', '~~~\ncode\n```', true],
    ['a closing line with text does not close', '```\ncode\n``` not yet', true],
    ['inline backticks in an info string are no fence', '```a`b\ntext', false],
    ['indented by four spaces is code, not a fence', '    ```\ntext', false],
    ['a second block opened after a closed one', '```\na\n```\n\n~~~py\nb', true],
  ])('%s', (_, text, open) => {
    expect(endsInOpenFence(text)).toBe(open);
  });
});
