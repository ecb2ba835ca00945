import { createContext, useContext } from 'react';

// What the settings window needs from the user's account. Until accounts
// exist the window is signed out; the account provider will hand the page
// a signed-in value through `SettingsAccountContext`.

/** Profile fields the settings window stores (the profile's own names). */
export interface ProfileChoices {
  current_persona_id?: string;
  design_accent?: string;
  design_gradient?: string;
}

export interface SettingsAccount {
  isSignedIn: boolean;
  /** The account is loading or saving: profile buttons wait. */
  isBusy: boolean;
  /** Stores the choices in the signed-in user's profile; rejects with the failure. */
  saveToProfile(choices: ProfileChoices): Promise<void>;
}

export const SIGNED_OUT: SettingsAccount = {
  isSignedIn: false,
  isBusy: false,
  saveToProfile: () => Promise.reject(new Error('Not signed in')),
};

export const SettingsAccountContext = createContext<SettingsAccount>(SIGNED_OUT);

export const useSettingsAccount = () => useContext(SettingsAccountContext);
