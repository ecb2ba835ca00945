import { useMemo, type ReactNode } from 'react';

import { useAuth } from '../account/AuthProvider';
import { SettingsAccountContext, type SettingsAccount } from './account';

/** Hands the settings window's profile buttons the signed-in account. */
export function SettingsAccountBridge({ children }: { children: ReactNode }) {
  const { user, isAuthenticated, isLoading, isCheckingSession, updateUserProfile } = useAuth();
  const account = useMemo<SettingsAccount>(
    () => ({
      isSignedIn: isAuthenticated,
      isBusy: isLoading || isCheckingSession,
      isCheckingSession,
      profile: user,
      saveToProfile: updateUserProfile,
    }),
    [user, isAuthenticated, isLoading, isCheckingSession, updateUserProfile],
  );
  return (
    <SettingsAccountContext.Provider value={account}>{children}</SettingsAccountContext.Provider>
  );
}
