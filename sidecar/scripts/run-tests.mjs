// Bundles the server and builds the tests, then runs every test file with
// Node's test runner: on the Node that runs this script, so that
// `<node 18> scripts/run-tests.mjs` tests the oldest runtime the bundle targets.
import { spawnSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const tsc = path.join(root, 'node_modules', 'typescript', 'bin', 'tsc');

function run(args) {
  const result = spawnSync(process.execPath, args, { cwd: root, stdio: 'inherit' });
  if (result.status !== 0) process.exit(result.status ?? 1);
}

// dist/server.js is what the process tests start; the test build checks the
// types of the sources and the tests alike.
run([path.join(root, 'scripts', 'bundle.mjs')]);
run([tsc, '-p', 'tsconfig.test.json']);

const testDir = path.join(root, '.test-build', 'test');
const only = process.argv.slice(2);
const files = readdirSync(testDir)
  .filter((name) => name.endsWith('.test.js'))
  .filter((name) => only.length === 0 || only.some((word) => name.includes(word)))
  .sort()
  .map((name) => path.join(testDir, name));

// The modules under test see the globals the server installs first thing
// (src/runtime-globals.ts), as they do inside the bundle.
const globals = pathToFileURL(path.join(root, '.test-build', 'src', 'runtime-globals.js')).href;
run(['--import', globals, '--test', '--test-reporter=spec', ...files]);
