// The syntax highlighter itself, in a chunk of its own: the overlay paints
// without it and fetches it when the first finished code block appears.
import type { Root } from 'hast';
import { common, createLowlight } from 'lowlight';

const lowlight = createLowlight(common);

/**
 * The code's tokens for a named language, or null for a language the common
 * set does not know (no guessing: trying every grammar costs more than a
 * frame on a long block).
 */
export function highlight(code: string, language: string): Root | null {
  return lowlight.registered(language) ? lowlight.highlight(language, code) : null;
}
