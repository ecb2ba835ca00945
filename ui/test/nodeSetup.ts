import { MemoryStorage } from '../core/memoryStorage';

// The page logic of core/ runs under Node in its tests, with a storage in
// memory where the webview has its local storage: a DOM is built only for
// the tests that need one (views/, and the few in core/ that say so).
globalThis.localStorage ??= new MemoryStorage();
globalThis.sessionStorage ??= new MemoryStorage();
