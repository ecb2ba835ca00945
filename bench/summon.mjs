// The overlay summoned and sent away by its global shortcut, and what the
// app costs while it sits there: the real app with its own sidecar, under a
// display with a window manager (run.sh provides one). With --json, the last
// line of the output is one JSON object of the figures, for bench/summary.mjs.
//
// What is counted:
// - hidden → shown: from starting `xdotool key` (its own start-up included,
//   printed apart) until the question box has the focus in a visible,
//   focused page and that page's next frame has been painted (the frame's
//   animation callback, then a task after it: the frame's style, layout and
//   painting are done by then);
// - shown → hidden: from starting `xdotool key` until the page hears it is
//   hidden (visibilitychange);
// - CPU: user + system time of every process of the app (host, web and
//   network processes, sidecar) over wall-clock time, the overlay shown and
//   idle, then hidden; and the memory (PSS) of those processes at the end of
//   each.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

import { cleanUp, launchApp, sleep, waitFor } from '../e2e/harness.mjs';
import { pageTools } from '../e2e/overlayPage.mjs';
import { cpuShare, describeCpu } from './cpu.mjs';
import { describeMemory, mb, memoryOf } from './memory.mjs';

const PRESSES = 40;
const CPU_SECONDS = 20;
const JSON_OUTPUT = process.argv.includes('--json');
const run = promisify(execFile);

const percentile = (values, p) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
const median = (values) => percentile(values, 0.5);

// Runs in the page: arms a watch that records, in the wall clock, when the
// question box is focused in a visible, focused page and a frame has been
// painted after that, or when the page becomes hidden. The state is checked
// when the page hears of a change, never by polling, so that the watch adds
// no work of its own.
const ARM = `
  const [want] = arguments;
  const now = () => performance.timeOrigin + performance.now();
  const w = (window.__summonWatch ??= { generation: 0 });
  w.generation += 1;
  w.at = null;
  w.pending = false;
  w.want = want;
  if (!w.installed) {
    w.installed = true;
    const check = () => {
      if (w.at !== null || w.pending) return;
      if (w.want === 'hidden') {
        if (document.visibilityState === 'hidden') w.at = now();
        return;
      }
      const box = document.querySelector('.question-box__input');
      if (document.visibilityState !== 'visible' || !document.hasFocus()) return;
      if (!box || document.activeElement !== box) return;
      const generation = w.generation;
      w.pending = true;
      requestAnimationFrame(() =>
        setTimeout(() => {
          if (generation === w.generation) w.at = now();
        }),
      );
    };
    for (const type of ['focus', 'focusin', 'visibilitychange'])
      window.addEventListener(type, () => queueMicrotask(check), true);
    document.addEventListener('visibilitychange', () => queueMicrotask(check), true);
  }`;

const app = await launchApp();
try {
  const { one } = pageTools(app);
  await one('.question-box__input', 'the question box');
  await app.waitForOutput('[shortcut] <Ctrl><Alt>space brings the overlay forward');
  await app.sidecarReady();
  const press = () => run('xdotool', ['key', '--clearmodifiers', 'ctrl+alt+space']);
  const arm = (want) => app.session.executeScript(ARM, want);
  const watched = async () =>
    app.session.executeScript('return window.__summonWatch && window.__summonWatch.at;');
  const boxFocused = async () =>
    app.session.executeScript(
      `return document.activeElement?.matches('.question-box__input') && document.hasFocus();`,
    );
  const visible = async () => (await app.invoke('window.is_visible')).value;

  // The page focuses the box on the shortcut only once it listens for it: a
  // first press is repeated until it takes.
  await waitFor(
    async () => {
      await press();
      return waitFor(boxFocused, { timeout: 2000 }).then(
        () => true,
        () => false,
      );
    },
    { what: 'the question box to have the focus', timeout: 20000 },
  );
  await sleep(1000);

  // What starting xdotool costs before it sends the key.
  const toolStart = [];
  for (let i = 0; i < 10; i++) {
    const t = performance.now();
    await run('xdotool', ['getmouselocation']);
    toolStart.push(performance.now() - t);
  }

  const timeOne = async (want) => {
    await arm(want);
    const startedAt = performance.timeOrigin + performance.now();
    await press();
    let at = null;
    await waitFor(async () => (at = await watched()) !== null, {
      what: `the overlay ${want}`,
      interval: 20,
    });
    return at - startedAt;
  };
  const show = [];
  const hide = [];
  for (let i = 0; i < PRESSES; i++) {
    hide.push(await timeOne('hidden'));
    await waitFor(async () => !(await visible()), { what: 'the overlay to hide' });
    await sleep(700);
    show.push(await timeOne('shown'));
    await sleep(700);
  }

  await sleep(3000);
  const shown = await cpuShare(app.driverPid, () => sleep(CPU_SECONDS * 1000));
  const shownMemory = memoryOf(app.driverPid, { skip: ['driver'] });
  await timeOne('hidden');
  await sleep(3000);
  const hidden = await cpuShare(app.driverPid, () => sleep(CPU_SECONDS * 1000));
  const hiddenMemory = memoryOf(app.driverPid, { skip: ['driver'] });
  await timeOne('shown');

  const stats = (values) =>
    `median ${median(values).toFixed(0)} ms, p95 ${percentile(values, 0.95).toFixed(0)} ms, max ${Math.max(...values).toFixed(0)} ms`;
  console.log('Global shortcut (%d presses each way, from starting xdotool)', PRESSES);
  console.log(`  hidden → question box focused, its frame painted: ${stats(show)}`);
  console.log(`  shown → hidden: ${stats(hide)}`);
  console.log(`  (xdotool's own start: median ${median(toolStart).toFixed(0)} ms)`);
  console.log(`CPU of all the app's processes (${CPU_SECONDS} s each)`);
  console.log(
    `  shown, idle: ${(shown.share * 100).toFixed(2)}% of one core (${describeCpu(shown)})`,
  );
  console.log(`  hidden: ${(hidden.share * 100).toFixed(2)}% of one core (${describeCpu(hidden)})`);
  console.log("Memory of all the app's processes, sidecar included (PSS)");
  console.log(
    `  shown, idle: ${mb(shownMemory.pss).toFixed(0)} MB (${describeMemory(shownMemory)})`,
  );
  console.log(
    `  hidden ${CPU_SECONDS} s: ${mb(hiddenMemory.pss).toFixed(0)} MB (${describeMemory(hiddenMemory)})`,
  );
  if (JSON_OUTPUT) {
    console.log(
      JSON.stringify({
        showP95Ms: percentile(show, 0.95),
        showMedianMs: median(show),
        hideP95Ms: percentile(hide, 0.95),
        hideMedianMs: median(hide),
        xdotoolStartMs: median(toolStart),
        idleCpuPercent: shown.share * 100,
        hiddenCpuPercent: hidden.share * 100,
        shownPssMB: mb(shownMemory.pss),
        hiddenPssMB: mb(hiddenMemory.pss),
      }),
    );
  }
} finally {
  await cleanUp(() => app.quit());
}
