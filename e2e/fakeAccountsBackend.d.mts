export interface FakeAccountsBackend {
  url: string;
  key: string;
  requests: { method: string; path: string; query: string }[];
  profiles: Map<string, Record<string, unknown>>;
  addUser(
    email: string,
    password: string,
    metadata?: Record<string, string>,
  ): { id: string; email: string };
  close(): Promise<void>;
}

export function startFakeAccountsBackend(options?: {
  key?: string;
}): Promise<FakeAccountsBackend>;
