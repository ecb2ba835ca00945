/** One row of the backend's "profiles" table, keyed by the user's id. */
export interface UserProfile {
  id: string;
  email: string;
  full_name: string | null;
  phone: string | null;
  avatar_url: string | null;
  bio: string | null;
  location: string | null;
  website: string | null;
  created_at: string;
  updated_at: string;
  design_accent: string | null;
  design_gradient: string | null;
  theme: string | null;
  current_persona_id: string | null;
}

/** The columns a user may change in their own row. */
export type ProfileChanges = Partial<
  Pick<
    UserProfile,
    | 'full_name'
    | 'phone'
    | 'avatar_url'
    | 'bio'
    | 'location'
    | 'website'
    | 'design_accent'
    | 'design_gradient'
    | 'theme'
    | 'current_persona_id'
  >
>;

/** What a sign-up stores with the new user (the backend copies it into the profile). */
export type SignUpMetadata = Record<string, string>;

/** The signed-in user as the authentication service knows them. */
export interface AccountUser {
  id: string;
  email?: string;
  /** The backend's id of the session (stable across token refreshes), when known. */
  sessionId?: string | null;
}

/** A session change: the event name and the user it concerns, if any. */
export type SessionListener = (event: string, user: AccountUser | null) => void;
