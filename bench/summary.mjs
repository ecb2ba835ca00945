// Prints the performance goals beside this run's figures, from the JSON
// objects the benchmarks print last with --json:
//   node bench/summary.mjs app=<file> summon=<file> voice=<file> soak=<file> \
//     history=<file> file_storage=<file> sidecar=<file>
// A missing or unreadable file leaves its rows "not measured".
import { readFileSync } from 'node:fs';

/** The last line of `file` that is a JSON object, or null. */
function lastJsonObject(file) {
  let text;
  try {
    text = readFileSync(file, 'utf8');
  } catch {
    return null;
  }
  for (const line of text.trim().split('\n').reverse()) {
    if (!line.startsWith('{')) continue;
    try {
      return JSON.parse(line);
    } catch {
      // not this line
    }
  }
  return null;
}

const figures = Object.fromEntries(
  process.argv.slice(2).map((argument) => {
    const [name, file] = argument.split('=');
    return [name, lastJsonObject(file)];
  }),
);

const fixed = (value, digits = 0) => (typeof value === 'number' ? value.toFixed(digits) : '?');
const known = (...values) => values.every((value) => typeof value === 'number');

// FLAT: how much the sidecar may still grow between request 100 and 2000.
const FLAT_MB = 10;

/** Each row: what is measured, this run's figure, the goal, whether it is met. */
function rows({ app, summon, voice, soak, history, file_storage: store, sidecar }) {
  const all = [];
  const row = (figure, measured, goal, met) =>
    all.push({ figure, measured: measured ?? 'not measured', goal, met: measured ? met : null });

  if (summon && known(summon.showP95Ms, summon.hideP95Ms)) {
    row(
      'global shortcut → question box focused, its first frame painted (hidden → shown; shown → hidden)',
      `p95 ${fixed(summon.showP95Ms)} ms (median ${fixed(summon.showMedianMs)}); p95 ${fixed(summon.hideP95Ms)} ms (median ${fixed(summon.hideMedianMs)}); xdotool's start ${fixed(summon.xdotoolStartMs)} ms included`,
      'p95 ≤ 50 ms each way',
      summon.showP95Ms <= 50 && summon.hideP95Ms <= 50,
    );
  } else {
    row('global shortcut → question box focused and painted', null, 'p95 ≤ 50 ms each way');
  }
  if (voice && summon && known(voice.listeningCpuPercent, summon.idleCpuPercent)) {
    row(
      "CPU of all the app's processes: listening and hearing speech; idle, shown; hidden",
      `${fixed(voice.listeningCpuPercent, 1)} %; ${fixed(summon.idleCpuPercent, 2)} %; ${fixed(summon.hiddenCpuPercent, 2)} % of one core`,
      '≤ 10 %; ≤ 1 %; 0',
      voice.listeningCpuPercent <= 10 &&
        summon.idleCpuPercent <= 1 &&
        summon.hiddenCpuPercent < 0.05,
    );
  } else {
    row("CPU of all the app's processes, listening / idle / hidden", null, '≤ 10 %; ≤ 1 %; 0');
  }
  if (voice && known(voice.speechEndToRequestMs)) {
    row(
      'end of speech → transcription request (the 768 ms redemption window included)',
      `${fixed(voice.speechEndToRequestMs)} ms`,
      '≤ 900 ms',
      voice.speechEndToRequestMs <= 900,
    );
  } else {
    row('end of speech → transcription request', null, '≤ 900 ms');
  }

  if (app) {
    const ratio = app.chromiumLaunchMs ? app.launchMs / app.chromiumLaunchMs : null;
    row(
      'launch → overlay page load event (page clock), vs the same bundle in Chromium --app',
      `${fixed(app.launchMs)} vs ${fixed(app.chromiumLaunchMs)} ms (${fixed(ratio, 2)}×)`,
      '≤ 1.0×',
      ratio !== null && ratio <= 1.0,
    );
    const memoryRatio = app.chromiumIdlePssMB ? app.idlePssMB / app.chromiumIdlePssMB : null;
    row(
      'memory once idle, all processes, PSS vs Chromium --app',
      `${fixed(app.idlePssMB)} vs ${fixed(app.chromiumIdlePssMB)} MB (${fixed(memoryRatio, 2)}×)`,
      '≤ 0.5× and ≤ 170 MB',
      memoryRatio !== null && memoryRatio <= 0.5 && app.idlePssMB <= 170,
    );
    const added = app.withSettingsPssMB - app.overlayPssMB;
    row(
      'memory with the overlay and the settings window open, vs overlay alone',
      `+${fixed(added)} MB PSS (${fixed(app.overlayPssMB)} → ${fixed(app.withSettingsPssMB)} MB)`,
      '≤ +25 MB PSS',
      added <= 25,
    );
    row(
      'IPC round trip (2000 calls)',
      `median ${fixed(app.ipcMedianMs, 2)} ms, p99 ${fixed(app.ipcP99Ms, 2)} ms`,
      'median ≤ 0.2 ms, p99 < 1 ms',
      app.ipcMedianMs <= 0.2 && app.ipcP99Ms < 1,
    );
  } else {
    row('launch, memory and IPC of the app', null, 'see bench/app.mjs');
  }

  if (soak && known(soak.settledPssMB, soak.endPssMB)) {
    const growth = soak.endPssMB - soak.settledPssMB;
    row(
      `memory of every process over the soak (${fixed(soak.minutes)} min, ${soak.answered} of ${soak.questions} answered): after ${soak.settleMinutes} min → end`,
      `${fixed(soak.settledPssMB)} → ${fixed(soak.endPssMB)} MB PSS (${growth >= 0 ? '+' : ''}${fixed(growth, 1)} MB)`,
      'within 10 MB',
      Math.abs(growth) <= 10 && soak.answered === soak.questions,
    );
  } else {
    row('memory over the soak, after 5 min → end', null, 'within 10 MB');
  }
  if (history && known(history.keyP95Ms, history.openP95Ms)) {
    row(
      'history browser in the app: a search keystroke; an opening (latency to the next task)',
      `p95 ${fixed(history.keyP95Ms, 1)} ms; p95 ${fixed(history.openP95Ms)} ms (first ${fixed(history.firstOpenMs)} ms)`,
      'p95 ≤ 16 ms; p95 ≤ 100 ms',
      history.keyP95Ms <= 16 && history.openP95Ms <= 100 && history.firstOpenMs <= 100,
    );
  } else {
    row('history browser keystroke / opening', null, 'p95 ≤ 16 ms / ≤ 100 ms');
  }

  if (store && known(store.optimizedContextMBps, store.toggleMs, store.listMs)) {
    row(
      'optimized context, 200 enabled files × 50 KB (10 MB index)',
      `${fixed(store.optimizedContextMs, 1)} ms, ${fixed(store.optimizedContextMBps)} MB/s`,
      '≥ 200 MB/s',
      store.optimizedContextMBps >= 200,
    );
    row(
      "toggle one file's context on that index",
      `${fixed(store.toggleMs, 1)} ms`,
      '≤ 60 ms, atomic and durable',
      store.toggleMs <= 60,
    );
    row('list files on that index', `${fixed(store.listMs, 1)} ms`, '≤ 20 ms', store.listMs <= 20);
  } else {
    row('context files (optimized context, toggle, list)', null, 'see bench/file_storage');
  }

  if (sidecar && known(sidecar.rssStartMB, sidecar.rssAt100MB, sidecar.rssAt2000MB)) {
    row(
      'sidecar RSS after start → after 100 → after 2000 requests',
      `${fixed(sidecar.rssStartMB)} → ${fixed(sidecar.rssAt100MB)} → ${fixed(sidecar.rssAt2000MB)} MB`,
      `≤ 150 MB, flat from request 100 on (≤ +${FLAT_MB} MB)`,
      sidecar.rssAt2000MB <= 150 && sidecar.rssAt2000MB - sidecar.rssAt100MB <= FLAT_MB,
    );
  } else {
    row('sidecar RSS over 2000 requests', null, '≤ 150 MB, flat from request 100 on');
  }
  if (sidecar && known(sidecar.concurrentAddedP99Ms)) {
    row(
      'sidecar under 20 concurrent streams, its own added time to first token',
      `p50 ${fixed(sidecar.concurrentAddedP50Ms, 1)} ms, p99 ${fixed(sidecar.concurrentAddedP99Ms, 1)} ms`,
      'p99 ≤ 50 ms added',
      sidecar.concurrentAddedP99Ms <= 50,
    );
  } else {
    row('sidecar under 20 concurrent streams', null, 'p99 ≤ 50 ms added');
  }
  return all;
}

console.log('| Figure | This run | Goal | Met |');
console.log('|---|---|---|---|');
for (const { figure, measured, goal, met } of rows(figures)) {
  console.log(`| ${figure} | ${measured} | ${goal} | ${met === null ? '–' : met ? 'yes' : 'no'} |`);
}
