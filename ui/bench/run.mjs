// Loads the TypeScript benchmark through Vite's module runner and runs it.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

const entry = join(dirname(fileURLToPath(import.meta.url)), 'chatStream.ts');
const { module } = await runnerImport(entry, { configFile: false, logLevel: 'error' });
await module.main();
