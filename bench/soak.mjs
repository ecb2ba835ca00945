// The app as it runs all day: started with its own sidecar against a fake
// provider on loopback, asked a question every 20 s for SOAK_MINUTES (30 by
// default), typed into the question box. Prints the answers completed and
// failed, the sidecar's restarts, and the memory (PSS) of every process at the
// start, the middle and the end. Needs a display (run.sh provides one).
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
    if (n === Math.ceil(QUESTIONS / 2)) snapshot('memory in the middle');
    const next = started + n * EVERY_MS;
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, next - Date.now())));
  }
  snapshot('memory at the end');

  const restarts = app
    .output()
    .split('\n')
    .filter((line) => line.includes('[sidecar] Restarting'));
  const [first, , last] = snapshots.map(({ memory }) => mb(memory.pss));
  console.log(`minutes: ${((Date.now() - started) / 60_000).toFixed(1)}`);
  console.log(`answers completed: ${answered} of ${QUESTIONS}, failed: ${failed}`);
  console.log(`sidecar restarts: ${restarts.length}`);
  console.log(`memory growth, start to end: ${(last - first).toFixed(1)} MB`);
} finally {
  await cleanUp(app?.quit, provider?.close);
}
