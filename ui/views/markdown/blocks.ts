import type { RootContent } from 'mdast';
import remarkGfm from 'remark-gfm';
import remarkParse from 'remark-parse';
import { unified } from 'unified';

// A streamed answer only ever grows at its end, so its top-level Markdown
// blocks (paragraphs, headings, lists, code blocks, tables...) are complete
// except for the last two: appended text extends or splits the last block (a
// list going on after a blank line, a paragraph turned into a heading or a
// table), and can turn it into a lazy continuation of the block before it
// ("*" starting a list, then "**" continuing the previous list item's
// paragraph). Cutting the text at block starts lets the view keep every
// finished block as it is and re-render only the tail.

const parser = unified().use(remarkParse).use(remarkGfm);

/** One top-level block: its source text, up to where the next block starts. */
/** Blocks at the end of a growing text that later text may still change. */
const OPEN_TAIL_BLOCKS = 2;

export interface MarkdownBlock {
  text: string;
  /** Offset of the block in the whole text. */
  start: number;
}

interface Parsed {
  starts: number[];
  /** Link or footnote definitions resolve across blocks: such a text is rendered whole. */
  hasDefinitions: boolean;
}

const isDefinition = (node: RootContent) =>
  node.type === 'definition' || node.type === 'footnoteDefinition';

function parseStarts(text: string, offset: number): Parsed {
  const tree = parser.parse(text.slice(offset));
  const starts: number[] = [];
  let hasDefinitions = false;
  for (const node of tree.children) {
    const at = node.position?.start.offset;
    if (at !== undefined) starts.push(offset + at);
    if (isDefinition(node)) hasDefinitions = true;
  }
  return { starts, hasDefinitions };
}

/**
 * Splits a growing Markdown text into top-level blocks. Each call with a text
 * that extends the previous one parses only from the start of the last
 * blocks; any other text is parsed whole.
 */
export class MarkdownBlockSplitter {
  private text = '';
  private starts: number[] = [];
  private hasDefinitions = false;

  split(text: string): MarkdownBlock[] {
    if (text !== this.text) this.update(text);
    return this.blocks();
  }

  private update(text: string): void {
    const extends_ = this.text !== '' && text.startsWith(this.text);
    const keep = extends_ ? Math.max(0, this.starts.length - OPEN_TAIL_BLOCKS) : 0;
    const from = keep > 0 ? this.starts[keep] : 0;
    const tail = parseStarts(text, from);
    this.starts = [...this.starts.slice(0, keep), ...tail.starts];
    this.hasDefinitions = (keep > 0 && this.hasDefinitions) || tail.hasDefinitions;
    this.text = text;
  }

  private blocks(): MarkdownBlock[] {
    const { text, starts } = this;
    if (text === '') return [];
    if (this.hasDefinitions || starts.length <= 1) return [{ text, start: 0 }];
    // Text before the first block (blank lines) belongs to it, and each block
    // runs to the start of the next so that the pieces join up to the text.
    return starts.map((start, i) => {
      const from = i === 0 ? 0 : start;
      const to = i + 1 < starts.length ? starts[i + 1] : text.length;
      return { text: text.slice(from, to), start: from };
    });
  }
}

/** The blocks of a finished text, parsed in one go. */
export const splitMarkdownBlocks = (text: string) => new MarkdownBlockSplitter().split(text);
