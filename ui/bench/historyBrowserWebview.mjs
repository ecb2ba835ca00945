// The history browser in the real app over a full store (50 conversations of
// 200 messages): main-thread time of opening it with "View All" and of each
// keystroke of a search (the recent panel is left open for half a second
// first, as a user would take to reach the button), measured in the page from the event until the
// panel's DOM is rendered and laid out (React's microtask, then a forced
// layout), and until the next task (which adds React's passive effects, the
// timers due and, when one falls due, a frame with its painting).
//
// Latency on a 2-core machine with software GL includes the time the page's
// thread waits for a core while the web process's painting and compositing
// threads (Skia's workers, Mesa's llvmpipe) draw the previous frames. So the
// benchmark also counts the main thread's own CPU time per interaction (from
// /proc, each interaction run by a script of its own, less what an empty
// script costs): the work the thread itself does, whatever else runs.
//
// Needs the app built with this UI and an X display, as the end-to-end tests:
//   cd e2e && QUENVAR_BINARY=<app> ./run-display.sh node ../ui/bench/historyBrowserWebview.mjs
import console from 'node:console';
import process from 'node:process';
import { readFileSync } from 'node:fs';

import { launchApp, waitFor, webProcesses } from '../../e2e/harness.mjs';

const OPENINGS = 10;
const SEARCH = 'invoice draft';
// Main-thread budgets: an opening within a tenth of a second, a keystroke
// within one frame. Judged on the time to the next task, which holds all of
// the work the event caused.
const OPEN_GOAL_MS = 100;
const KEY_GOAL_MS = 16;

// Runs in the page: the same store as historyBrowser.tsx builds.
const SEED = `
  const WORDS = ('the build failed with an error in the script so we checked each function and class ' +
    'then explained how to add the feature while the guide helped fix a bug in the code ' +
    'calendar meeting notes summary travel budget draft review plan schedule invoice').split(' ');
  const words = (count, seed) => {
    const out = [];
    for (let i = 0; i < count; i++) out.push(WORDS[(seed * 31 + i * 7 + (i >> 3)) % WORDS.length]);
    return out.join(' ');
  };
  const now = Date.now();
  const store = Array.from({ length: 50 }, (_, c) => {
    const updatedAt = now - c * 0.7 * 86400000;
    const messages = Array.from({ length: 200 }, (_, m) => {
      const user = m % 2 === 0;
      return {
        id: 'msg_' + (updatedAt + m) + (user ? '_user' : '_assistant'),
        role: user ? 'user' : 'assistant',
        content: user
          ? words(12, c * 200 + m) + '?'
          : '## ' + words(4, m) + '\\n\\n' + words(50, c + m) + '\\n\\n- ' + words(10, m) + '\\n- ' + words(10, c) + '\\n\\n\`\`\`js\\nrun(' + m + ');\\n\`\`\`',
        timestamp: updatedAt - (200 - m) * 60000,
      };
    });
    return { id: 'conv_' + updatedAt + '_' + c, title: words(6, c), messages, createdAt: updatedAt - 12000000, updatedAt };
  });
  localStorage.setItem('chat_history', JSON.stringify(store));
  return localStorage.getItem('chat_history').length;
`;

// The page's side of both measurements: finding the panels, waiting, typing.
const PAGE_HELPERS = `
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  const until = async (check) => { for (let i = 0; i < 200 && !check(); i++) await wait(10); if (!check()) throw new Error('timed out'); };
  const dialog = (name) => document.querySelector('[role="dialog"][aria-label="' + name + '"]');
  const escape = () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  const typeSearch = (value) => {
    const input = document.querySelector('input[placeholder="Search conversations..."]');
    setValue.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
`;

const MEASURE = `${PAGE_HELPERS}
  const [openings, typed] = arguments;
  const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));
  // React renders a click's update in a microtask after the event: let the
  // microtasks run, then force style and layout.
  const rendered = async () => {
    for (let i = 0; i < 3; i++) await Promise.resolve();
    document.body.offsetHeight;
  };
  const open = [];
  let first;
  for (let i = 0; i < openings + 2; i++) {
    document.querySelector('[aria-label="View All Chat History"]').click();
    await until(() => dialog('Recent Conversations'));
    // A user takes this long at least to reach "View All"; the panel uses it
    // to summarise the store in idle moments.
    await wait(500);
    const viewAll = document.querySelector('[title="View all conversations"]');
    const started = performance.now();
    viewAll.click();
    await rendered();
    const laidOut = performance.now() - started;
    await nextTask();
    const settled = performance.now() - started;
    const rows = document.querySelectorAll('.history-row').length;
    if (rows === 0) throw new Error('the browser showed no rows');
    if (i === 0) first = [laidOut, settled];
    if (i >= 2) open.push([laidOut, settled]);
    await wait(300);
    escape();
    await until(() => !dialog('Conversation History'));
    await wait(300);
  }
  document.querySelector('[aria-label="View All Chat History"]').click();
  await until(() => dialog('Recent Conversations'));
  document.querySelector('[title="View all conversations"]').click();
  await until(() => dialog('Conversation History'));
  await wait(300);
  const keys = [];
  for (const value of typed) {
    const started = performance.now();
    typeSearch(value);
    await rendered();
    const laidOut = performance.now() - started;
    await nextTask();
    keys.push([laidOut, performance.now() - started]);
    await wait(20);
  }
  escape();
  return { first, open, keys };
`;

// Steps run one script each, for the main thread's CPU time between them.
const STEPS = `${PAGE_HELPERS}
  const [step, value] = arguments;
  const settle = () => wait(50);
  if (step === 'recent') {
    document.querySelector('[aria-label="View All Chat History"]').click();
    await until(() => dialog('Recent Conversations'));
    await wait(500);
  } else if (step === 'view all') {
    document.querySelector('[title="View all conversations"]').click();
    await until(() => document.querySelectorAll('.history-row').length > 0);
    await settle();
  } else if (step === 'opened') {
    const panel = dialog('Conversation History');
    await Promise.all(panel.getAnimations({ subtree: true }).map((animation) => animation.finished));
    await settle();
  } else if (step === 'close') {
    escape();
    await until(() => !dialog('Conversation History'));
    await wait(300);
  } else if (step === 'type') {
    typeSearch(value);
    await settle();
  } else {
    await settle();
  }
`;

/** Nanoseconds the thread `tid` of `pid` has run. */
const cpuNs = (pid, tid) =>
  Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]);

/** The main thread's CPU time, in ms, of each run of `step`. */
async function mainThreadMs(app, pid, step, values) {
  const times = [];
  for (const value of values) {
    const before = cpuNs(pid, pid);
    const result = await app.evaluate(STEPS, step, value);
    if (!result.ok) throw new Error(result.error);
    times.push((cpuNs(pid, pid) - before) / 1e6);
  }
  return times;
}

function quantile(samples, q) {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))];
}

function stats(samples) {
  const figures = [quantile(samples, 0.5), quantile(samples, 0.95), Math.max(...samples)];
  return figures.map((figure) => figure.toFixed(1).padStart(8)).join('');
}

function goal(name, figure, limit) {
  const verdict = figure < limit ? 'met' : 'NOT met';
  return `${name}: ${figure.toFixed(0)} ms (goal < ${limit} ms, ${verdict})`;
}

const app = await launchApp();
try {
  await waitFor(
    async () => (await app.evaluate(`return document.querySelector('textarea') !== null`)).value,
    {
      what: 'the bar',
    },
  );
  const seeded = await app.evaluate(SEED);
  if (!seeded.ok) throw new Error(seeded.error);
  await app.session.manage().setTimeouts({ script: 120_000 });
  // The search typed letter by letter and erased again, three times.
  const typed = [];
  for (let n = 1; n <= SEARCH.length; n++) typed.push(SEARCH.slice(0, n));
  for (let n = SEARCH.length - 1; n >= 0; n--) typed.push(SEARCH.slice(0, n));
  const rounds = [...typed, ...typed, ...typed];
  const result = await app.evaluate(MEASURE, OPENINGS, rounds);
  if (!result.ok) throw new Error(result.error);
  const { first, open, keys } = result.value;

  // The same interactions again, for the main thread's own CPU time.
  const [webPid] = webProcesses(app.driverPid);
  const median = (samples) => quantile(samples, 0.5);
  const script = median(await mainThreadMs(app, webPid, 'nothing', Array(20).fill(null)));
  const cpu = { open: [], keys: [] };
  for (let i = 0; i < OPENINGS; i++) {
    await mainThreadMs(app, webPid, 'recent', [null]);
    cpu.open.push(...(await mainThreadMs(app, webPid, 'view all', [null])));
    await mainThreadMs(app, webPid, 'close', [null]);
  }
  await mainThreadMs(app, webPid, 'recent', [null]);
  await mainThreadMs(app, webPid, 'view all', [null]);
  // The panel's fade and zoom are the opening's frames, not the first
  // keystrokes'.
  await mainThreadMs(app, webPid, 'opened', [null]);
  cpu.keys.push(...(await mainThreadMs(app, webPid, 'type', rounds)));
  const own = (samples) => samples.map((ms) => Math.max(0, ms - script));
  console.log(
    `\nHistory browser in the app: 50 conversations of 200 messages (${(seeded.value / 1e6).toFixed(1)} MB stored)`,
  );
  console.log(`${''.padEnd(40)}  median     p95     max  (ms)`);
  console.log(`${'first opening, laid out'.padEnd(40)}${first[0].toFixed(1).padStart(8)}`);
  console.log(`${'first opening, to the next task'.padEnd(40)}${first[1].toFixed(1).padStart(8)}`);
  console.log(
    `${`opening again, laid out (${open.length})`.padEnd(40)}${stats(open.map(([a]) => a))}`,
  );
  console.log(`${`opening again, to the next task`.padEnd(40)}${stats(open.map(([, b]) => b))}`);
  console.log(`${`keystroke, laid out (${keys.length})`.padEnd(40)}${stats(keys.map(([a]) => a))}`);
  console.log(`${`keystroke, to the next task`.padEnd(40)}${stats(keys.map(([, b]) => b))}`);
  console.log(
    `${`opening, main thread CPU (${cpu.open.length})`.padEnd(40)}${stats(own(cpu.open))}`,
  );
  console.log(
    `${`keystroke, main thread CPU (${cpu.keys.length})`.padEnd(40)}${stats(own(cpu.keys))}`,
  );
  console.log(`  (an empty script's ${script.toFixed(1)} ms taken off each)`);
  console.log(goal('first opening, latency to the next task', first[1], OPEN_GOAL_MS));
  console.log(
    goal(
      'opening again, latency p95',
      quantile(
        open.map(([, b]) => b),
        0.95,
      ),
      OPEN_GOAL_MS,
    ),
  );
  console.log(
    goal(
      'keystroke, latency p95',
      quantile(
        keys.map(([, b]) => b),
        0.95,
      ),
      KEY_GOAL_MS,
    ),
  );
  console.log(goal('opening, main thread CPU p95', quantile(own(cpu.open), 0.95), OPEN_GOAL_MS));
  console.log(goal('keystroke, main thread CPU p95', quantile(own(cpu.keys), 0.95), KEY_GOAL_MS));
  // The last line, for bench/summary.mjs.
  if (process.argv.includes('--json')) {
    console.log(
      JSON.stringify({
        firstOpenMs: first[1],
        openP95Ms: quantile(
          open.map(([, b]) => b),
          0.95,
        ),
        keyP95Ms: quantile(
          keys.map(([, b]) => b),
          0.95,
        ),
        openCpuP95Ms: quantile(own(cpu.open), 0.95),
        keyCpuP95Ms: quantile(own(cpu.keys), 0.95),
      }),
    );
  }
} finally {
  await app.quit();
}
