import { clipText } from '../text';

const FALLBACK_SUMMARY = 'An AI assistant persona.';

/** A one-line description of a persona, from its prompt's first sentence or two. */
export function generateSummary(prompt: string): string {
  if (!prompt.trim()) return FALLBACK_SUMMARY;
  const flat = prompt
    .trim()
    .replace(/\n{2,}/g, '\n')
    .replace(/\n/g, ' ');
  const sentences = flat.split(/[.!?]+/).filter((piece) => piece.trim().length > 10);
  if (sentences.length === 0) return FALLBACK_SUMMARY;

  let summary = sentences[0].trim();
  if (sentences.length > 1 && sentences[1].trim().length < 50) {
    summary += '. ' + sentences[1].trim();
  }
  if (!/[.!?]$/.test(summary)) summary += '.';
  return clipText(summary, 120, 117);
}
