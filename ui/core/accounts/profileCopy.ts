import { syncProfileToSettings } from './profileSync';
import type { AccountUser, UserProfile } from './types';

// The profile's persona and design are copied into the local settings once
// per sign-in; afterwards the local choices are the user's to change. The
// backend's client announces the same session again and again (each window
// start, each time a hidden window is shown), so every window remembers, in
// the storage they share, which sign-in was copied last.

export const COPIED_SIGN_IN_KEY = 'account_profile_copied';

interface CopiedSignIn {
  userId: string;
  /** The backend's id of the session, when its tokens carry one. */
  sessionId: string | null;
}

function readCopied(): CopiedSignIn | null {
  try {
    const value: unknown = JSON.parse(localStorage.getItem(COPIED_SIGN_IN_KEY) ?? 'null');
    if (typeof value !== 'object' || value === null) return null;
    const { userId, sessionId } = value as Record<string, unknown>;
    if (typeof userId !== 'string') return null;
    return { userId, sessionId: typeof sessionId === 'string' ? sessionId : null };
  } catch {
    return null;
  }
}

/**
 * True when this sign-in's profile was copied already. Without a session id
 * on either side only the user is compared: a new sign-in of the same user
 * is told apart by `forgetCopiedSignIn`, called when one happens.
 */
function isCopied(signIn: AccountUser): boolean {
  const copied = readCopied();
  if (!copied || copied.userId !== signIn.id) return false;
  const sessionId = signIn.sessionId ?? null;
  return copied.sessionId === null || sessionId === null || copied.sessionId === sessionId;
}

/**
 * Copies the profile into the local settings unless this sign-in's was
 * copied already; true when it copied.
 */
export function copyProfileOncePerSignIn(profile: UserProfile, signIn: AccountUser): boolean {
  if (isCopied(signIn)) return false;
  syncProfileToSettings(profile);
  const record: CopiedSignIn = { userId: signIn.id, sessionId: signIn.sessionId ?? null };
  try {
    localStorage.setItem(COPIED_SIGN_IN_KEY, JSON.stringify(record));
  } catch (error) {
    console.error('[ui] Could not remember the copied profile:', error);
  }
  return true;
}

/** After a sign-out or a new sign-in: the next profile loaded is copied again. */
export function forgetCopiedSignIn(): void {
  try {
    localStorage.removeItem(COPIED_SIGN_IN_KEY);
  } catch (error) {
    console.error('[ui] Could not forget the copied profile:', error);
  }
}
