// Memory of a process tree: the app (host, web and network processes, its
// sidecar) or Chromium, by kind of process.
import { readFileSync } from 'node:fs';

import { processTree } from '../e2e/harness.mjs';

export const mb = (kb) => kb / 1024;

/** What a process is, by its name and, for Chromium, its --type= switch. */
export function kindOf(pid) {
  const comm = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  if (comm.startsWith('WebKitWebProces')) return 'web';
  if (comm.startsWith('WebKitNetworkPr')) return 'network';
  if (comm.startsWith('WebKitWebDriver')) return 'driver';
  // Chromium rewrites its processes' command lines with spaces between the
  // arguments.
  const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
  const type = args.find((arg) => arg.startsWith('--type='))?.slice('--type='.length);
  if (type === 'gpu-process') return 'gpu';
  if (type) return type;
  if (args.some((arg) => arg.endsWith('dist/server.js'))) return 'sidecar';
  return comm === 'quenvar' ? 'host' : comm.startsWith('chrom') ? 'browser' : comm;
}

/** PSS and RSS in kB of a process and its descendants, by kind of process. */
export function memoryOf(pid, { skip = [] } = {}) {
  const byKind = {};
  for (const p of processTree(pid)) {
    try {
      const kind = kindOf(p);
      if (skip.includes(kind)) continue;
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      const entry = (byKind[kind] ??= { pss: 0, rss: 0, count: 0 });
      entry.pss += Number(rollup.match(/^Pss:\s+(\d+)/m)[1]);
      entry.rss += Number(rollup.match(/^Rss:\s+(\d+)/m)[1]);
      entry.count += 1;
    } catch {
      // the process ended meanwhile
    }
  }
  const total = Object.values(byKind).reduce(
    (sum, { pss, rss }) => ({
      pss: sum.pss + pss,
      rss: sum.rss + rss,
    }),
    { pss: 0, rss: 0 },
  );
  return { ...total, byKind };
}

export const describeMemory = ({ byKind }) =>
  Object.entries(byKind)
    .sort(([, a], [, b]) => b.pss - a.pss)
    .map(
      ([kind, { pss, count }]) => `${kind}${count > 1 ? ` ×${count}` : ''} ${mb(pss).toFixed(0)}`,
    )
    .join(', ');
