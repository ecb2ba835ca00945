// Loads the TypeScript benchmarks through Vite's module runner and runs them:
// the chat engine's stream handling, the answer view's Markdown rendering,
// the history browser, and meeting notes through the sidecar. Names given on
// the command line run only those ("node bench/run.mjs historyBrowser.tsx").
import { dirname, join } from 'node:path';
import process from 'node:process';
import { fileURLToPath } from 'node:url';
import { runnerImport } from 'vite';

// React's production build, as the bundle ships it.
process.env.NODE_ENV ??= 'production';

const here = dirname(fileURLToPath(import.meta.url));

// Stylesheets the views import mean nothing in Node (jsdom lays nothing out)
// and the module runner's own CSS handling needs a whole build set-up: each
// becomes an empty module.
const EMPTY_STYLESHEET = '\0bench-empty-stylesheet';
const stylesheetsAsEmptyModules = {
  name: 'bench-empty-stylesheets',
  enforce: 'pre',
  resolveId: (id) => (id.endsWith('.css') ? EMPTY_STYLESHEET : null),
  load: (id) => (id === EMPTY_STYLESHEET ? 'export default "";' : null),
};
const ALL = ['chatStream.ts', 'answerStream.tsx', 'historyBrowser.tsx', 'meetingNotes.ts'];
const chosen = process.argv.slice(2);
for (const file of chosen.length > 0 ? chosen : ALL) {
  process.env.QUENVAR_BENCH_MODULE = file;
  await runnerImport(join(here, 'runInRunner.ts'), {
    configFile: false,
    logLevel: 'error',
    plugins: [stylesheetsAsEmptyModules],
  });
}
