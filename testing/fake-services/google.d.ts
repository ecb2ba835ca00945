export interface GoogleCall {
  method: string;
  /** The path without its query. */
  path: string;
  query: URLSearchParams;
  authorization: string | undefined;
  /** The body as sent: a form for the token endpoint, JSON for the APIs. */
  body: string;
}

export type GoogleRoute = (call: GoogleCall) => {
  status?: number;
  json: unknown;
};

export interface CredentialsDir {
  dir: string;
  remove(): Promise<void>;
}

export interface FakeGoogle {
  /** http://127.0.0.1:<port>, the API root the Google clients take. */
  readonly origin: string;
  /** The token endpoint, for a credentials file's token_uri. */
  readonly tokenUri: string;
  readonly calls: GoogleCall[];
  /** Keyed "METHOD /path"; replace one to change an answer. */
  readonly routes: Map<string, GoogleRoute>;
  callsTo(method: string, pathname: string): GoogleCall[];
  /**
   * A folder with one credentials file refreshed at this fake, as the host
   * writes it (the access token "stale-access-token", expired; the refresh
   * token "stored-refresh-token"). `overrides` replace its fields.
   */
  writeCredentialsDir(overrides?: Record<string, unknown>): Promise<CredentialsDir>;
  close(): Promise<void>;
}

export function startFakeGoogle(): Promise<FakeGoogle>;
