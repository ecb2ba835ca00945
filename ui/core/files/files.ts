import { isInsideHost } from '../host';
import { showConfirmDialog } from '../commands';
import { whileFocusHeld } from '../focusHold';

// The documents block's plain parts: sizes and dates as shown, the event
// that keeps the upload control and the file list in step, and the delete
// confirmation.

const UNITS = ['B', 'KB', 'MB', 'GB'] as const;

/**
 * "0 B", "512 B", "1.5 KB", "1 MB". The unit is chosen before rounding, so
 * 1048575 bytes read "1024 KB"; sizes from 1024 GB up stay in GB.
 */
export function formatFileSize(size: number): string {
  if (size === 0) return '0 B';
  // Powers of 1024 counted exactly: the quotient of logarithms falls just
  // short at 1024^3.
  let exponent = 0;
  while (exponent < UNITS.length - 1 && Math.abs(size) >= 1024 ** (exponent + 1)) exponent++;
  const value = Math.round((size / 1024 ** exponent) * 10) / 10;
  return `${value} ${UNITS[exponent]}`;
}

/** Local date, a space, and the time with two-digit hour and minute. */
export function formatUploadDate(rfc3339: string): string {
  try {
    const date = new Date(rfc3339);
    if (Number.isNaN(date.getTime())) return 'Unknown date';
    const time = date.toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
    return `${date.toLocaleDateString()} ${time}`;
  } catch {
    return 'Unknown date';
  }
}

export const UPLOADS_CHANGED_EVENT = 'uploads:changed';

export function announceUploadsChanged(): void {
  window.dispatchEvent(new CustomEvent(UPLOADS_CHANGED_EVENT));
}

export function onUploadsChanged(callback: () => void): () => void {
  window.addEventListener(UPLOADS_CHANGED_EVENT, callback);
  return () => window.removeEventListener(UPLOADS_CHANGED_EVENT, callback);
}

/** The types the upload control offers (more than yield text: see the host's extraction). */
export const UPLOAD_ACCEPT =
  '.pdf,.txt,.md,.json,.csv,.xml,.yaml,.yml,.log,.rtf,.py,.js,.ts,.jsx,.tsx,.java,.cpp,.c,.go,.rs,.php,.rb,.swift,.kt,.scala,.html,.htm,.css,.scss,.sass,.less,.sql,.sh,.bash,.zsh,.fish,.ps1,.bat,.cmd,.jpg,.jpeg,.png,.gif,.bmp,.webp,.svg';

export const deleteConfirmation = (name: string) =>
  `Delete "${name}" permanently from this device?`;

/**
 * Asks before a file is deleted: the host's native warning dialog, or the
 * page's own prompt outside the host (or when the host cannot show one);
 * with no way to ask at all, the deletion goes ahead.
 */
export async function confirmDeletion(name: string): Promise<boolean> {
  const message = deleteConfirmation(name);
  if (isInsideHost()) {
    try {
      const answer = await whileFocusHeld(() => showConfirmDialog('Confirm Delete', message));
      return answer === true;
    } catch (error) {
      console.warn('[FileUpload] Native confirmation unavailable:', error);
    }
  }
  if (typeof window.confirm !== 'function') return true;
  return whileFocusHeld(async () => window.confirm(message));
}
