/** The weights of Inter the stylesheets use, one font file each. */
const WEIGHTS = [400, 500, 600, 700];

/**
 * Fetches every weight's Latin face once the page has shown. A face is
 * otherwise fetched when text first needs it: a panel opened later would
 * lay its text out in a fallback font and again when the file arrives.
 */
export function preloadFonts(fonts: FontFaceSet | undefined = document.fonts) {
  if (!fonts) return;
  for (const weight of WEIGHTS) {
    // A face that fails to load leaves the fallback font in place.
    fonts.load(`${weight} 1em Inter`).catch(() => {});
  }
}
