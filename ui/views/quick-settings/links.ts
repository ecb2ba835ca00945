import { openSettingsWindow, openUrl } from '../../core/commands';
import { loadPageSettings } from '../../core/runtimeSettings';
import {
  clearSectionRequest,
  requestSettingsSection,
  type SettingsSectionKey,
} from '../settings/sectionRequest';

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
 * The settings window, at `section` when one is given; when the host cannot
 * open it, the settings page in the browser: this page's origin when it is a
 * web address (development, where the address names the section), else the
 * product site's.
 */
export async function openSettings(section?: SettingsSectionKey): Promise<void> {
  if (section) requestSettingsSection(section);
  try {
    await openSettingsWindow();
    return;
  } catch (error) {
    console.error('Failed to open settings window:', error);
    clearSectionRequest();
  }
  const { origin } = window.location;
  if (/^https?:/.test(origin)) {
    await openInBrowser(`${origin}/settings${section ? `/${section}` : ''}`);
    return;
  }
  const site = (await loadPageSettings()).productSiteUrl;
  if (site) await openInBrowser(`${site}/settings`);
}
