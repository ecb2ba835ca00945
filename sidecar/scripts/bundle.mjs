// Bundles the server and every dependency it uses into one ES module,
// dist/server.js, that runs on Node 18 or newer without node_modules, and
// writes dist/licenses.txt with the license of each package inside it (the
// bundle carries their code, so it carries their notices too).
import { build } from 'esbuild';
import { existsSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const outfile = path.join(root, 'dist', 'server.js');

/** Node 18 is the oldest runtime the bundle must run on (Debian 12, Ubuntu 24.04). */
const NODE_TARGET = 'node18';

// Whatever an earlier build left goes (the many files of the compiler's
// output before the bundle), except the host's build stamp, which describes
// the sources rather than this output.
const dist = path.join(root, 'dist');
for (const entry of existsSync(dist) ? readdirSync(dist) : []) {
  if (entry !== '.build-stamp') rmSync(path.join(dist, entry), { recursive: true, force: true });
}
const result = await build({
  absWorkingDir: root,
  entryPoints: ['src/server.ts'],
  outfile,
  bundle: true,
  platform: 'node',
  target: NODE_TARGET,
  format: 'esm',
  // CommonJS dependencies call require() for Node's own modules, which an ES
  // module does not have.
  banner: {
    js: "import { createRequire as __bundleRequire } from 'node:module'; const require = __bundleRequire(import.meta.url);",
  },
  // Smaller text parses faster at every start; names are kept for error
  // messages and for code that reads a class's name.
  minify: true,
  keepNames: true,
  sourcemap: 'linked',
  legalComments: 'none',
  metafile: true,
  logLevel: 'warning',
});

writeFileSync(path.join(root, 'dist', 'licenses.txt'), licenses(result.metafile));

/** The folder of the package a bundled file came from, or null for our own sources. */
function packageDir(input) {
  const parts = input.split('/');
  const last = parts.lastIndexOf('node_modules');
  if (last < 0) return null;
  const length = parts[last + 1]?.startsWith('@') ? 3 : 2;
  return parts.slice(0, last + length).join('/');
}

function licenseText(dir) {
  const name = readdirSync(dir)
    .sort()
    .find((file) => /^(licen[cs]e|copying)(\.|-|$)/i.test(file));
  return name ? readFileSync(path.join(dir, name), 'utf8').trim() : null;
}

function licenses(metafile) {
  const dirs = new Set();
  for (const output of Object.values(metafile.outputs)) {
    for (const [input, { bytesInOutput }] of Object.entries(output.inputs)) {
      const dir = packageDir(input);
      if (dir && bytesInOutput > 0) dirs.add(dir);
    }
  }
  const rule = '='.repeat(72);
  // Several copies of one version (nested node_modules) need one notice.
  const sections = new Map();
  for (const dir of [...dirs].sort()) {
    const manifest = JSON.parse(readFileSync(path.join(root, dir, 'package.json'), 'utf8'));
    const title = `${manifest.name} ${manifest.version}`;
    if (sections.has(title)) continue;
    const license = manifest.license ?? 'no license named';
    const text = licenseText(path.join(root, dir));
    sections.set(
      title,
      [
        rule,
        `${title} (${license})`,
        rule,
        text ?? `The package carries no license file; its package.json names: ${license}.`,
      ].join('\n'),
    );
  }
  return [
    'dist/server.js bundles the following packages, each under the license below.',
    '',
    [...sections.values()].join('\n\n'),
    '',
  ].join('\n');
}
