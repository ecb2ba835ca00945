import { createClient, type SupabaseClient } from '@supabase/supabase-js';

export interface AccountsSettings {
  url: string;
  key: string;
}

/**
 * The backend's client for one page. The session lives in the origin's local
 * storage, which every window of the app shares, so a sign-in in one window
 * is found by the others; the client's own broadcast channel tells them of it.
 * Sessions are never taken from the page address: nothing but the client may
 * put one in place.
 */
export function createAccountsClient(
  { url, key }: AccountsSettings,
  storage: Storage = localStorage,
): SupabaseClient {
  return createClient(url, key, {
    auth: {
      storage,
      persistSession: true,
      autoRefreshToken: true,
      detectSessionInUrl: false,
    },
  });
}
