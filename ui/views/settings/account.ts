import { createContext, useContext } from 'react';

import type { ProfileChanges, UserProfile } from '../../core/accounts';

// What the settings window needs from the user's account, kept apart from the
// account provider so the sections can be shown with any account at all. The
// window is signed out unless a provider hands it a signed-in value.

/** Profile fields the settings window stores (the profile's own names). */
export type ProfileChoices = ProfileChanges;

export interface SettingsAccount {
  isSignedIn: boolean;
  /** The account is loading or saving: profile buttons wait. */
  isBusy: boolean;
  /** The window does not know yet whether anyone is signed in. */
  isCheckingSession?: boolean;
  /** The signed-in user's profile (absent while signed out). */
  profile?: UserProfile | null;
  /** Stores the choices in the signed-in user's profile; rejects with the failure. */
  saveToProfile(choices: ProfileChoices): Promise<void>;
}

export const SIGNED_OUT: SettingsAccount = {
  isSignedIn: false,
  isBusy: false,
  profile: null,
  saveToProfile: () => Promise.reject(new Error('Not signed in')),
};

export const SettingsAccountContext = createContext<SettingsAccount>(SIGNED_OUT);

export const useSettingsAccount = () => useContext(SettingsAccountContext);
