import { loadPageSettings } from '../runtimeSettings';
import { accountsBackend, type AccountsBackend } from './backend';

/**
 * The page's backend calls, or null when the host names no accounts backend.
 * The backend's client is a large module: it is loaded only when accounts
 * are configured, after the page has started.
 */
export async function loadAccountsBackend(): Promise<AccountsBackend | null> {
  const { accounts, accountsConfirmationUrl } = await loadPageSettings();
  if (!accounts) return null;
  const { createAccountsClient } = await import('./client');
  return accountsBackend(createAccountsClient(accounts), accountsConfirmationUrl);
}
