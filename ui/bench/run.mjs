// Loads the TypeScript benchmarks through Vite's module runner and runs them:
// the chat engine's stream handling, then the answer view's Markdown rendering.
import { dirname, join } from 'node:path';
import process from 'node:process';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

// React's production build, as the bundle ships it.
process.env.NODE_ENV ??= 'production';

const here = dirname(fileURLToPath(import.meta.url));
for (const file of ['chatStream.ts', 'answerStream.tsx']) {
  const { module } = await runnerImport(join(here, file), { configFile: false, logLevel: 'error' });
  await module.main();
}
