// Voice input figures of the real app: the detector's processing time per
// second of audio in the webview (model and frame rules, offline over
// generated speech; and the CPU of all the app's processes while listening to
// a microphone and hearing speech), and the time from the end of speech to
// the transcription request. Needs a display (run.sh provides one),
// espeak-ng, sox, PulseAudio. With --json, the last line of the output is one
// JSON object of the figures, for bench/summary.mjs.
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {
  analyseSpeechInPage,
  joinAudio,
  speechFile,
  startPulseAudio,
  startTranscriptionServer,
  wavSamples,
} from '../e2e/audio.mjs';
import { cleanUp, launchApp, sleep, waitFor } from '../e2e/harness.mjs';
import { OPENAI_TEST_SETTINGS, pageTools } from '../e2e/overlayPage.mjs';
import { cpuShare, describeCpu } from './cpu.mjs';

const RUNS = 5;
const SENTENCES = [
  'What is on my calendar today?',
  'Please send the meeting notes to the whole team.',
  'Remind me to call the dentist tomorrow morning.',
];
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const JSON_OUTPUT = process.argv.includes('--json');

/** Index of the last sample louder than the noise floor. */
const lastVoiced = (samples) => samples.findLastIndex((s) => Math.abs(s) > 0.01);

const dir = mkdtempSync(path.join(os.tmpdir(), 'quenvar-voice-bench-'));
let audio;
let transcriber;
let app;
try {
  const speech = [];
  for (const [i, text] of SENTENCES.entries()) {
    speech.push(await wavSamples(await speechFile(text, path.join(dir, `s${i}.wav`))));
  }

  audio = await startPulseAudio();
  transcriber = await startTranscriptionServer({ text: () => '' });
  app = await launchApp({ env: { ...audio.env, QUENVAR_OPENAI_API_BASE: transcriber.base } });
  const { one, click, page } = pageTools(app);
  await one('textarea[placeholder="Ask me anything..."]', 'the bar');
  await page(`localStorage.setItem('settings', arguments[0])`, OPENAI_TEST_SETTINGS);

  // Offline: about 20 s of speech and pauses through the model and frame rules.
  const long = joinAudio(speech.flatMap((s) => [s, 1.0]).concat(speech.flatMap((s) => [s, 2.0])));
  await analyseSpeechInPage(page, long.slice(0, 16000)); // loads the runtime once
  const perSecond = [];
  for (let run = 0; run < RUNS; run++) {
    const { processingMs } = await analyseSpeechInPage(page, long);
    perSecond.push(processingMs / (long.length / 16000));
  }

  // Live: the microphone detector listening, speech played into it.
  await click(await one('[aria-label="Toggle voice input"]'));
  await one('[data-face="listening"]', 'the listening button');
  const file = path.join(dir, 'question.wav');
  await speechFile(SENTENCES[0], file);
  // The player ends once the sound server has played the whole file (it
  // drains the stream), so the speech ended that long before it ended: the
  // time the player takes to start and connect is not counted.
  const samples = await wavSamples(file);
  const silenceAfterSpeech = (samples.length - (lastVoiced(samples) + 1)) / 16000;
  const latencies = [];
  const live = await cpuShare(app.driverPid, async () => {
    for (let run = 0; run < RUNS; run++) {
      const before = transcriber.requests.length;
      await audio.play(file);
      const speechEndedAt = Date.now() - silenceAfterSpeech * 1000;
      await waitFor(() => transcriber.requests.length > before, {
        what: 'the transcription request',
        timeout: 10000,
      });
      latencies.push(transcriber.requests.at(-1).arrivedAt - speechEndedAt);
      await sleep(1000);
    }
  });

  console.log('Voice input (median of %d)', RUNS);
  console.log(
    '  detector, offline in the webview: %s ms per second of audio (%s s of audio)',
    median(perSecond).toFixed(1),
    (long.length / 16000).toFixed(1),
  );
  console.log(
    "  CPU of all the app's processes while listening and hearing speech: %s%% of one core (%s)",
    (live.share * 100).toFixed(1),
    describeCpu(live),
  );
  console.log(
    '  end of speech -> transcription request: %s ms (each: %s; from the end of the played speech, capture latency included; the 768 ms redemption window is the floor)',
    median(latencies).toFixed(0),
    latencies.map((ms) => ms.toFixed(0)).join(', '),
  );
  if (JSON_OUTPUT) {
    console.log(
      JSON.stringify({
        detectorMsPerSecond: median(perSecond),
        listeningCpuPercent: live.share * 100,
        speechEndToRequestMs: median(latencies),
      }),
    );
  }
} finally {
  await cleanUp(app?.quit, transcriber?.close, audio?.stop, () =>
    rmSync(dir, { recursive: true, force: true }),
  );
}
