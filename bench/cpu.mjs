// CPU time of a process tree (the app and everything it started, or
// Chromium), from /proc, by kind of process as in memory.mjs.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

import { processTree } from '../e2e/harness.mjs';
import { kindOf } from './memory.mjs';

const CLOCK_TICKS = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

/** User + system CPU seconds used so far by each process of the tree, by pid. */
export function cpuTimes(pid, { skip = ['driver'] } = {}) {
  const byPid = new Map();
  for (const p of processTree(pid)) {
    try {
      const kind = kindOf(p);
      if (skip.includes(kind)) continue;
      // The command name may hold spaces and parentheses: the fields follow the last ")".
      const stat = readFileSync(`/proc/${p}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      byPid.set(p, { kind, seconds: (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS });
    } catch {
      // the process ended meanwhile
    }
  }
  return byPid;
}

/**
 * The share of one core the tree used while `during` ran: CPU seconds used
 * by the processes alive at both ends (and those that started meanwhile)
 * over the wall-clock time, in total and by kind of process.
 */
export async function cpuShare(pid, during, options) {
  const before = cpuTimes(pid, options);
  const started = performance.now();
  await during();
  const seconds = (performance.now() - started) / 1000;
  const after = cpuTimes(pid, options);
  const byKind = {};
  let total = 0;
  for (const [p, { kind, seconds: used }] of after) {
    const spent = used - (before.get(p)?.seconds ?? 0);
    byKind[kind] = (byKind[kind] ?? 0) + spent / seconds;
    total += spent / seconds;
  }
  return { share: total, byKind, seconds };
}

export const describeCpu = ({ byKind }) =>
  Object.entries(byKind)
    .sort(([, a], [, b]) => b - a)
    .map(([kind, share]) => `${kind} ${(share * 100).toFixed(1)}%`)
    .join(', ');
