// The syntax highlighter itself, in a chunk of its own: the overlay paints
// without it and fetches it when the first finished code block appears.
import type { Root } from 'hast';
import { common, createLowlight } from 'lowlight';

// Grammars are registered when a block first needs them: registering all of
// the common set at once costs more than a frame on a slow machine.
const lowlight = createLowlight();
const grammars: Record<string, Parameters<typeof lowlight.register>[1]> = common;

// Names models put on fences for grammars registered under another name
// (a grammar's own aliases count once it is registered).
const ALIASES: Record<string, string> = {
  js: 'javascript',
  jsx: 'javascript',
  mjs: 'javascript',
  ts: 'typescript',
  tsx: 'typescript',
  py: 'python',
  sh: 'bash',
  shell: 'bash',
  zsh: 'bash',
  console: 'shell',
  yml: 'yaml',
  md: 'markdown',
  html: 'xml',
  svg: 'xml',
  'c++': 'cpp',
  cc: 'cpp',
  hpp: 'cpp',
  h: 'c',
  cs: 'csharp',
  rs: 'rust',
  kt: 'kotlin',
  rb: 'ruby',
  golang: 'go',
};

/**
 * The code's tokens for a language of the common set, or null for one it does
 * not know (no guessing: trying every grammar costs more than a frame on a
 * long block).
 */
export function highlight(code: string, language: string): Root | null {
  if (!lowlight.registered(language)) {
    const name = ALIASES[language] ?? language;
    const grammar = Object.hasOwn(grammars, name) ? grammars[name] : undefined;
    if (!grammar) return null;
    if (!lowlight.registered(name)) lowlight.register(name, grammar);
    return lowlight.highlight(name, code);
  }
  return lowlight.highlight(language, code);
}
