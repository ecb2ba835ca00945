import { generateConversationTitle } from './title';

describe('generateConversationTitle', () => {
  const fifty = 'a'.repeat(50);
  it.each([
    ['exactly 50 characters', fifty, fifty],
    ['51 characters', fifty + 'b', 'a'.repeat(47) + '...'],
    ['line feeds', '  first line\nsecond\nthird  ', 'first line second third'],
    ['line feeds before the cut', 'x\n'.repeat(30), 'x '.repeat(30).trim().slice(0, 47) + '...'],
    // Characters, not UTF-16 units: an emoji at the cut stays whole.
    ['an emoji at the cut', 'a'.repeat(46) + '😀' + 'b'.repeat(10), 'a'.repeat(46) + '😀...'],
    ['50 characters ending in an emoji', 'a'.repeat(49) + '😀', 'a'.repeat(49) + '😀'],
  ])('%s', (_name, text, title) => {
    expect(generateConversationTitle(text)).toBe(title);
  });
});
