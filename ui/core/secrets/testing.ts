// The host's secret store for tests: the values by "kind/id", and a failure
// each command can be made to answer (the host's error text).

export interface FakeKeyring {
  values: Map<string, string>;
  failing: { store?: string; read?: string; delete?: string };
  backend: 'keyring' | 'file';
  /** The answer to a secret command; undefined for any other command. */
  answer(command: string, args?: Record<string, unknown>): Promise<unknown> | undefined;
}

export function fakeKeyring(): FakeKeyring {
  const keyring: FakeKeyring = {
    values: new Map(),
    failing: {},
    backend: 'keyring',
    answer(command, args = {}) {
      const name = `${String(args.kind)}/${String(args.id ?? '')}`;
      const refuse = (why: string | undefined) => why !== undefined && Promise.reject(why);
      switch (command) {
        case 'read_secret':
          return refuse(keyring.failing.read) || Promise.resolve(keyring.values.get(name) ?? null);
        case 'store_secret':
          return (
            refuse(keyring.failing.store) ||
            Promise.resolve(void keyring.values.set(name, String(args.value))).then(() => null)
          );
        case 'delete_secret':
          return (
            refuse(keyring.failing.delete) ||
            Promise.resolve(void keyring.values.delete(name)).then(() => null)
          );
        case 'secret_storage':
          return Promise.resolve({ backend: keyring.backend });
        default:
          return undefined;
      }
    },
  };
  return keyring;
}
