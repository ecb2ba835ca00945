import { loadPageSettings } from '../runtimeSettings';
import { accountsBackend, type AccountsBackend } from './backend';
import { createAccountsClient } from './client';

/** The page's backend calls, or null when the host names no accounts backend. */
export async function loadAccountsBackend(): Promise<AccountsBackend | null> {
  const { accounts } = await loadPageSettings();
  if (!accounts) return null;
  return accountsBackend(createAccountsClient(accounts), window.location.origin);
}
