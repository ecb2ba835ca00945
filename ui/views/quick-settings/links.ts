import { openSettingsWindow, openUrl } from '../../core/commands';
import { loadPageSettings } from '../../core/runtimeSettings';

/** Opens an address in the system browser; the page opens it itself when the host cannot. */
export async function openInBrowser(url: string): Promise<void> {
  try {
    await openUrl(url);
  } catch (error) {
    console.error('[ui] Failed to open in the browser:', error);
    window.open(url, '_blank', 'noopener,noreferrer');
  }
}

/**
 * The settings window; when the host cannot open it, the settings page in the
 * browser: this page's origin when it is a web address (development), else
 * the product site's.
 */
export async function openSettings(): Promise<void> {
  try {
    await openSettingsWindow();
    return;
  } catch (error) {
    console.error('Failed to open settings window:', error);
  }
  const { origin } = window.location;
  const site = /^https?:/.test(origin) ? origin : (await loadPageSettings()).productSiteUrl;
  if (site) await openInBrowser(`${site}/settings`);
}
