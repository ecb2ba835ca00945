export { accountsBackend, type AccountsBackend } from './backend';
export type { AccountsSettings } from './client';
export { loadAccountsBackend } from './load';
export { copyProfileOncePerSignIn, forgetCopiedSignIn } from './profileCopy';
export { syncProfileChangesToSettings, syncProfileToSettings } from './profileSync';
export { ACCOUNTS_TIMEOUT_MS, NO_ANSWER, withTimeout } from './timeout';
export type {
  AccountUser,
  ProfileChanges,
  SessionListener,
  SignUpMetadata,
  UserProfile,
} from './types';
