// The app as it runs all day: started with its own sidecar against a fake
// provider on loopback, asked a question every 20 s for SOAK_MINUTES (30 by
// default), typed into the question box. Prints the answers completed and
// failed, the sidecar's restarts, and the memory (PSS) of every process at the
// start, after 5 minutes (SOAK_SETTLE_MINUTES), in the middle and at the end.
// Needs a display (run.sh provides one). With --json, the last line of the
// output is one JSON object of the figures, for bench/summary.mjs.
import { createRequire } from 'node:module';

import { cleanUp, launchApp, startTextProvider, waitUntil } from '../e2e/harness.mjs';
import { OPENAI_TEST_SETTINGS, pageTools } from '../e2e/overlayPage.mjs';
import { describeMemory, mb, memoryOf } from './memory.mjs';

// WebDriver's key codes, from the package the end-to-end tests install.
const { Key } = createRequire(new URL('../e2e/package.json', import.meta.url))(
  'selenium-webdriver',
);

const MINUTES = Number(process.env.SOAK_MINUTES ?? 30);
const EVERY_MS = Number(process.env.SOAK_INTERVAL_S ?? 20) * 1000;
const QUESTIONS = Math.max(1, Math.floor((MINUTES * 60_000) / EVERY_MS));
// The memory a day's use is judged against: once the first conversations
// have filled the caches.
const SETTLE_MINUTES = Number(process.env.SOAK_SETTLE_MINUTES ?? 5);
const SETTLED_AFTER = Math.max(1, Math.round((SETTLE_MINUTES * 60_000) / EVERY_MS));
const JSON_OUTPUT = process.argv.includes('--json');

const provider = await startTextProvider((question) => `Noted (${question}): all is well.`);
const app = await launchApp({ env: { OPENAI_BASE_URL: provider.url } });
try {
  const tools = pageTools(app);
  await tools.one('textarea', 'the bar');
  await tools.page(`localStorage.setItem('settings', arguments[0])`, OPENAI_TEST_SETTINGS);
  await app.sidecarReady();

  const snapshots = [];
  const snapshot = (label) => {
    const memory = memoryOf(app.driverPid, { skip: ['driver'] });
    snapshots.push({ label, memory });
    console.log(`${label}: ${mb(memory.pss).toFixed(0)} MB PSS (${describeMemory(memory)})`);
  };
  snapshot('memory at the start');

  let answered = 0;
  let failed = 0;
  const started = Date.now();
  for (let n = 1; n <= QUESTIONS; n++) {
    const question = `Question ${n}: how are we doing?`;
    try {
      const box = await tools.one('textarea[placeholder="Ask me anything..."]');
      await box.sendKeys(question, Key.ENTER);
      await waitUntil(
        async () => {
          const [answer] = await tools.findAll('[role="dialog"][aria-label="AI Response"]');
          if ((await tools.findAll('[role="alert"]')).length) throw new Error('error shown');
          const text = answer && (await tools.textOf(answer));
          return (await tools.findAll('.generating')).length === 0 && text?.includes(question);
        },
        { timeout: 30000, what: `the answer to question ${n}` },
      );
      answered += 1;
    } catch (error) {
      failed += 1;
      console.log(`question ${n} failed: ${error.message}`);
    }
    await app.session.actions().sendKeys(Key.ESCAPE).perform();
    if (n === SETTLED_AFTER) snapshot(`memory after ${SETTLE_MINUTES} minutes`);
    if (n === Math.ceil(QUESTIONS / 2)) snapshot('memory in the middle');
    const next = started + n * EVERY_MS;
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, next - Date.now())));
  }
  snapshot('memory at the end');

  const restarts = app
    .output()
    .split('\n')
    .filter((line) => line.includes('[sidecar] Restarting'));
  const memory = (label) => snapshots.find((entry) => entry.label === label)?.memory;
  const first = mb(snapshots[0].memory.pss);
  const last = mb(snapshots.at(-1).memory.pss);
  const settled = memory(`memory after ${SETTLE_MINUTES} minutes`);
  console.log(`minutes: ${((Date.now() - started) / 60_000).toFixed(1)}`);
  console.log(`answers completed: ${answered} of ${QUESTIONS}, failed: ${failed}`);
  console.log(`sidecar restarts: ${restarts.length}`);
  console.log(`memory growth, start to end: ${(last - first).toFixed(1)} MB`);
  if (settled) {
    console.log(
      `memory growth, after ${SETTLE_MINUTES} minutes to the end: ${(last - mb(settled.pss)).toFixed(1)} MB`,
    );
  }
  if (JSON_OUTPUT) {
    console.log(
      JSON.stringify({
        minutes: (Date.now() - started) / 60_000,
        settleMinutes: SETTLE_MINUTES,
        answered,
        questions: QUESTIONS,
        startPssMB: first,
        settledPssMB: settled ? mb(settled.pss) : null,
        endPssMB: last,
      }),
    );
  }
} finally {
  await cleanUp(app?.quit, provider?.close);
}
