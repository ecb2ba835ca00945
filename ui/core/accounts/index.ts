export { accountsBackend, type AccountsBackend } from './backend';
export type { AccountsSettings } from './client';
export { loadAccountsBackend } from './load';
export { syncProfileChangesToSettings, syncProfileToSettings } from './profileSync';
export type {
  AccountUser,
  ProfileChanges,
  SessionListener,
  SignUpMetadata,
  UserProfile,
} from './types';
