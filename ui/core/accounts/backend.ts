import type { SupabaseClient } from '@supabase/supabase-js';

import type {
  AccountUser,
  ProfileChanges,
  SessionListener,
  SignUpMetadata,
  UserProfile,
} from './types';

const PROFILES = 'profiles';

/** The backend calls the account screens make. Failures reject with the backend's message. */
export interface AccountsBackend {
  signUp(email: string, password: string, metadata: SignUpMetadata): Promise<unknown>;
  signIn(email: string, password: string): Promise<unknown>;
  signOut(): Promise<void>;
  /** The user the backend vouches for, or null (also when it cannot be asked). */
  getCurrentUser(): Promise<AccountUser | null>;
  /** Calls back on every session change; answers how to stop. */
  onAuthStateChange(listener: SessionListener): () => void;
  getProfile(id: string): Promise<UserProfile>;
  updateProfile(id: string, changes: ProfileChanges): Promise<UserProfile>;
}

/**
 * The session's id from its access token (a JWT whose payload the client
 * already trusts), or null when the token carries none.
 */
export function sessionIdOf(accessToken: string | null | undefined): string | null {
  const payload = accessToken?.split('.')[1];
  if (!payload) return null;
  try {
    const base64 = payload.replace(/-/g, '+').replace(/_/g, '/');
    const claims: unknown = JSON.parse(atob(base64.padEnd(Math.ceil(base64.length / 4) * 4, '=')));
    const id = (claims as { session_id?: unknown } | null)?.session_id;
    return typeof id === 'string' && id !== '' ? id : null;
  } catch {
    return null;
  }
}

/** A failure as an Error with the backend's own message. */
function failure(error: { message?: string } | null | undefined, fallback: string): Error {
  return new Error(error?.message || fallback);
}

/**
 * The calls over one client. `confirmationUrl` is the web page the
 * confirmation link of a sign-up leads to: it opens in the user's browser,
 * which cannot reach the app's own pages.
 */
export function accountsBackend(client: SupabaseClient, confirmationUrl: string): AccountsBackend {
  return {
    async signUp(email, password, metadata) {
      const { data, error } = await client.auth.signUp({
        email,
        password,
        options: { data: metadata, emailRedirectTo: confirmationUrl },
      });
      if (error) throw failure(error, 'Sign-up failed');
      return data;
    },
    async signIn(email, password) {
      const { data, error } = await client.auth.signInWithPassword({ email, password });
      if (error) throw failure(error, 'Sign-in failed');
      return data;
    },
    async signOut() {
      const { error } = await client.auth.signOut({ scope: 'local' });
      if (error) throw failure(error, 'Sign-out failed');
    },
    async getCurrentUser() {
      try {
        const { data, error } = await client.auth.getUser();
        if (error || !data.user) return null;
        const { data: stored } = await client.auth.getSession();
        return {
          id: data.user.id,
          email: data.user.email,
          sessionId: sessionIdOf(stored.session?.access_token),
        };
      } catch {
        return null;
      }
    },
    onAuthStateChange(listener) {
      // The client runs its callbacks while it holds its session lock, so a
      // listener that calls the client from inside would wait for itself:
      // the listener runs once the client has finished.
      const { data } = client.auth.onAuthStateChange((event, session) => {
        const user = session?.user
          ? {
              id: session.user.id,
              email: session.user.email,
              sessionId: sessionIdOf(session.access_token),
            }
          : null;
        setTimeout(() => listener(event, user), 0);
      });
      return () => data.subscription.unsubscribe();
    },
    async getProfile(id) {
      const { data, error } = await client.from(PROFILES).select('*').eq('id', id).single();
      if (error) throw failure(error, 'Profile not found');
      return data as UserProfile;
    },
    async updateProfile(id, changes) {
      const { data, error } = await client
        .from(PROFILES)
        .update(changes)
        .eq('id', id)
        .select()
        .single();
      if (error) throw failure(error, 'Profile not updated');
      return data as UserProfile;
    },
  };
}
