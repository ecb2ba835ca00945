import type { AccountsBackend } from './backend';
import type { AccountUser, SessionListener, UserProfile } from './types';

// An accounts backend in memory for tests: every call is a mock whose
// behaviour a test may change, and `notify` plays a session change.

export function profileOf(changes: Partial<UserProfile> = {}): UserProfile {
  return {
    id: 'user-1',
    email: 'ada@example.com',
    full_name: 'Ada Lovelace',
    phone: null,
    avatar_url: null,
    bio: null,
    location: null,
    website: null,
    created_at: '2026-01-02T10:00:00Z',
    updated_at: '2026-01-03T10:00:00Z',
    design_accent: null,
    design_gradient: null,
    theme: null,
    current_persona_id: null,
    ...changes,
  };
}

export function fakeAccountsBackend(profile: UserProfile = profileOf()) {
  const listeners = new Set<SessionListener>();
  const user: AccountUser = { id: profile.id, email: profile.email };
  const backend = {
    signUp: vi.fn(async () => ({ user, session: null })),
    signIn: vi.fn(async () => ({ user })),
    signOut: vi.fn(async () => {}),
    getCurrentUser: vi.fn(async (): Promise<AccountUser | null> => null),
    onAuthStateChange: vi.fn((listener: SessionListener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    }),
    getProfile: vi.fn(async () => profile),
    updateProfile: vi.fn(async (_id: string, changes: Partial<UserProfile>) => ({
      ...profile,
      ...changes,
    })),
  } satisfies AccountsBackend;
  return {
    backend,
    user,
    /** Plays a session change to every listener. */
    notify(event: string, who: AccountUser | null = user) {
      listeners.forEach((listener) => listener(event, who));
    },
  };
}
