import type { OAuth2Client } from 'google-auth-library';
import type { GoogleAccount } from './google-account.js';

/** What each Google tool needs: the account and where Google's APIs live. */
export interface GoogleToolContext {
  account: GoogleAccount;
  /** Root address for the API clients; undefined means Google's own. */
  rootUrl: string | undefined;
}

export function clientOptions(auth: OAuth2Client, rootUrl: string | undefined) {
  return rootUrl ? { auth, rootUrl: `${rootUrl}/` } : { auth };
}
