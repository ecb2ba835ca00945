/**
 * Puts `text` on the clipboard. Pages served from the app's own scheme may
 * have no asynchronous clipboard, so the older copy command is the fallback.
 */
export async function copyText(text: string): Promise<boolean> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch (error) {
    console.warn('[ui] Clipboard write refused, trying the copy command:', error);
  }
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.appendChild(area);
  area.select();
  try {
    return document.execCommand('copy');
  } catch (error) {
    console.error('[ui] Failed to copy to clipboard:', error);
    return false;
  } finally {
    area.remove();
  }
}
