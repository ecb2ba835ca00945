import { Blob, File as BufferFile } from 'node:buffer';
import { webcrypto } from 'node:crypto';

/**
 * Node 18 (what Debian 12 and Ubuntu 24.04 ship) lacks two globals that Node
 * 20 has and the dependencies use: `crypto` (Web Crypto: the AI SDK signs and
 * hashes with `crypto.subtle`) and `File` (zod's size checks test
 * `instanceof File`). Both exist as modules there, so they are put in place
 * before anything else runs; a newer Node keeps its own.
 */
export interface RuntimeGlobalSources {
  crypto: unknown;
  /** `buffer.File` arrived in Node 18.13; without it a small Blob subclass stands in. */
  File: unknown;
}

const nodeSources: RuntimeGlobalSources = { crypto: webcrypto, File: BufferFile };

/** Names of the globals that had to be added. */
export function installRuntimeGlobals(
  target: Record<string, unknown> = globalThis as unknown as Record<string, unknown>,
  sources: RuntimeGlobalSources = nodeSources,
): string[] {
  const added: string[] = [];
  if (target.crypto === undefined) {
    target.crypto = sources.crypto;
    added.push('crypto');
  }
  if (target.File === undefined) {
    target.File = sources.File ?? blobFile();
    added.push('File');
  }
  return added;
}

/** The part of the File API the dependencies read: a Blob with a name and a date. */
function blobFile(): unknown {
  return class File extends Blob {
    readonly name: string;
    readonly lastModified: number;
    readonly webkitRelativePath = '';
    constructor(
      bits: ConstructorParameters<typeof Blob>[0],
      name: string,
      options: { type?: string; lastModified?: number } = {},
    ) {
      super(bits, options);
      this.name = String(name);
      this.lastModified = options.lastModified ?? Date.now();
    }
  };
}

installRuntimeGlobals();
