import { useMemo, type ReactNode } from 'react';

import { SettingsAccountContext, type SettingsAccount } from '../settings/account';
import { useAuth } from './AuthProvider';

/** Hands the settings window's profile buttons the signed-in account. */
export function SettingsAccountBridge({ children }: { children: ReactNode }) {
  const { user, isAuthenticated, isLoading, updateUserProfile } = useAuth();
  const account = useMemo<SettingsAccount>(
    () => ({
      isSignedIn: isAuthenticated,
      isBusy: isLoading,
      profile: user,
      saveToProfile: updateUserProfile,
    }),
    [user, isAuthenticated, isLoading, updateUserProfile],
  );
  return (
    <SettingsAccountContext.Provider value={account}>{children}</SettingsAccountContext.Provider>
  );
}
