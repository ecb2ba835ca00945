import { createContext, useCallback, useContext, useEffect, useMemo, useState } from 'react';
import type { ReactNode } from 'react';

import {
  copyProfileOncePerSignIn,
  forgetCopiedSignIn,
  loadAccountsBackend,
  syncProfileChangesToSettings,
  withTimeout,
  type AccountsBackend,
  type ProfileChanges,
  type SignUpMetadata,
  type UserProfile,
} from '../../core/accounts';

export interface AuthState {
  user: UserProfile | null;
  isAuthenticated: boolean;
  /** A sign-in, sign-up or profile load or save is under way. */
  isLoading: boolean;
  /** The page does not know yet whether anyone is signed in. */
  isCheckingSession: boolean;
  error: string | null;
}

export interface AuthContextValue extends AuthState {
  /** False once the page knows no accounts backend is set up; true until then. */
  isConfigured: boolean;
  login(email: string, password: string): Promise<void>;
  register(email: string, password: string, metadata: SignUpMetadata): Promise<void>;
  logout(): Promise<void>;
  updateUserProfile(changes: ProfileChanges): Promise<void>;
  refreshUser(): Promise<void>;
  clearError(): void;
}

export const NOT_CONFIGURED = 'Accounts are not configured';

const SIGNED_OUT: AuthState = {
  user: null,
  isAuthenticated: false,
  isLoading: false,
  isCheckingSession: false,
  error: null,
};
const CHECKING: AuthState = { ...SIGNED_OUT, isCheckingSession: true };
const signedIn = (user: UserProfile): AuthState => ({
  user,
  isAuthenticated: true,
  isLoading: false,
  isCheckingSession: false,
  error: null,
});

/**
 * The profile as it stands in `current` when a reload found it unchanged:
 * screens that refill their forms from a new profile keep what is typed.
 */
const sameProfile = (current: UserProfile | null, loaded: UserProfile): UserProfile =>
  current !== null && JSON.stringify(current) === JSON.stringify(loaded) ? current : loaded;

const messageOf = (error: unknown, fallback: string) =>
  error instanceof Error && error.message ? error.message : fallback;

/** The page's backend, loaded once per screen tree; null when accounts are not set up. */
export const AccountsBackendContext = createContext<Promise<AccountsBackend | null> | null>(null);

/** Shares one backend client between the providers of a page. */
export function AccountsBackendProvider({
  backend,
  children,
}: {
  backend?: Promise<AccountsBackend | null>;
  children: ReactNode;
}) {
  const [loaded] = useState(() => backend ?? loadAccountsBackend());
  return (
    <AccountsBackendContext.Provider value={loaded}>{children}</AccountsBackendContext.Provider>
  );
}

const AuthContext = createContext<AuthContextValue | null>(null);

function useBackendPromise(): Promise<AccountsBackend | null> {
  const shared = useContext(AccountsBackendContext);
  const [own] = useState(() => (shared ? null : loadAccountsBackend()));
  return shared ?? own!;
}

/** The account state of one screen tree, kept in step with the backend's session. */
export function AuthProvider({ children }: { children: ReactNode }) {
  const backendPromise = useBackendPromise();
  const [backend, setBackend] = useState<AccountsBackend | null | undefined>(undefined);
  const [state, setState] = useState<AuthState>(CHECKING);
  const patch = useCallback((change: Partial<AuthState>) => {
    setState((current) => ({ ...current, ...change }));
  }, []);

  useEffect(() => {
    let live = true;
    let stopListening = () => {};
    // A sign-in notification may have answered meanwhile: the start's own
    // outcome only settles a state that is still being checked.
    const settleStart = (settled: AuthState) =>
      setState((current) => (current.isCheckingSession ? settled : current));

    const start = async () => {
      const loaded = await backendPromise.catch((error: unknown) => {
        console.error('Failed to initialize auth:', error);
        return null;
      });
      if (!live) return;
      setBackend(loaded);
      if (!loaded) {
        setState(SIGNED_OUT);
        return;
      }
      stopListening = loaded.onAuthStateChange((event, user) => {
        if (!live) return;
        console.log('Auth state changed:', event);
        if (event === 'SIGNED_IN' && user) {
          withTimeout(loaded.getProfile(user.id)).then(
            (profile) => {
              if (!live) return;
              setState((current) => signedIn(sameProfile(current.user, profile)));
              copyProfileOncePerSignIn(profile, user);
            },
            (error: unknown) => {
              console.error('Failed to get profile after sign in:', error);
              if (live)
                patch({
                  isLoading: false,
                  isCheckingSession: false,
                  error: 'Failed to load user profile',
                });
            },
          );
        } else if (event === 'SIGNED_OUT') {
          forgetCopiedSignIn();
          setState(SIGNED_OUT);
        }
      });
      try {
        const user = await withTimeout(loaded.getCurrentUser());
        if (!user) {
          if (live) settleStart(SIGNED_OUT);
          return;
        }
        const profile = await withTimeout(loaded.getProfile(user.id));
        if (!live) return;
        settleStart(signedIn(profile));
        copyProfileOncePerSignIn(profile, user);
      } catch (error) {
        console.error('Failed to initialize auth:', error);
        if (live) settleStart(SIGNED_OUT);
      }
    };
    void start();
    return () => {
      live = false;
      stopListening();
    };
  }, [backendPromise, patch]);

  /** The backend, or a rejection naming why there is none. */
  const ready = useCallback(async () => {
    const loaded = backend === undefined ? await backendPromise : backend;
    if (!loaded) throw new Error(NOT_CONFIGURED);
    return loaded;
  }, [backend, backendPromise]);

  const login = useCallback(
    async (email: string, password: string) => {
      patch({ isLoading: true, error: null });
      try {
        await withTimeout((await ready()).signIn(email, password));
        // A new sign-in: its profile is copied into the settings even when
        // the same user was signed in already.
        forgetCopiedSignIn();
      } catch (error) {
        patch({
          isLoading: false,
          error: messageOf(error, 'Login failed. Please check your credentials.'),
        });
        throw error;
      }
    },
    [patch, ready],
  );

  const register = useCallback(
    async (email: string, password: string, metadata: SignUpMetadata) => {
      patch({ isLoading: true, error: null });
      try {
        await withTimeout((await ready()).signUp(email, password, metadata));
        patch({ isLoading: false });
      } catch (error) {
        patch({
          isLoading: false,
          error: messageOf(error, 'Registration failed. Please try again.'),
        });
        throw error;
      }
    },
    [patch, ready],
  );

  const logout = useCallback(async () => {
    try {
      await withTimeout((await ready()).signOut());
    } catch (error) {
      console.error('Logout error:', error);
      patch({ error: messageOf(error, 'Failed to logout') });
    }
  }, [patch, ready]);

  const { user } = state;
  const updateUserProfile = useCallback(
    async (changes: ProfileChanges) => {
      if (!user) return;
      patch({ isLoading: true, error: null });
      try {
        const updated = await withTimeout((await ready()).updateProfile(user.id, changes));
        patch({ user: updated, isLoading: false });
        syncProfileChangesToSettings(changes);
      } catch (error) {
        patch({ isLoading: false, error: messageOf(error, 'Failed to update profile') });
        throw error;
      }
    },
    [patch, ready, user],
  );

  const refreshUser = useCallback(async () => {
    if (!state.isAuthenticated) return;
    try {
      const loaded = await ready();
      const current = await withTimeout(loaded.getCurrentUser());
      if (!current) return;
      patch({ user: await withTimeout(loaded.getProfile(current.id)) });
    } catch (error) {
      console.error('Failed to refresh user:', error);
    }
  }, [patch, ready, state.isAuthenticated]);

  const clearError = useCallback(() => patch({ error: null }), [patch]);

  const value = useMemo<AuthContextValue>(
    () => ({
      ...state,
      isConfigured: backend !== null,
      login,
      register,
      logout,
      updateUserProfile,
      refreshUser,
      clearError,
    }),
    [state, backend, login, register, logout, updateUserProfile, refreshUser, clearError],
  );
  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

/**
 * The account state where a screen may be shown without accounts (a panel
 * rendered on its own): null outside a provider, read as signed out.
 */
export function useAuthIfProvided(): AuthContextValue | null {
  return useContext(AuthContext);
}

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within an AuthProvider');
  return value;
}
