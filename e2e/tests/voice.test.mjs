import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { cleanUp, launchApp, startTextProvider, waitFor, waitUntil } from '../harness.mjs';
import {
  analyseSpeechInPage,
  joinAudio,
  launchAppHearing,
  speechFile,
  spokenFile,
  startPulseAudio,
  startTranscriptionServer,
  wavSamples,
} from '../audio.mjs';
import { pageTools } from '../overlayPage.mjs';

// Voice input with real speech (espeak-ng): the real detector and model in
// the app's webview, and the whole path from a microphone (a PulseAudio
// virtual source) to the answer, with transcription faked on loopback.

const FIRST = 'What is on my calendar today?';
const SECOND = 'Please send the meeting notes to the whole team.';
const FRAME = 1536;

/** Speech cut to whole frames: from its first to its last frame the model hears as speech. */
function speechFrames(samples, probabilities) {
  const speech = probabilities.flatMap((p, i) => (p >= 0.5 ? [i] : []));
  return samples.slice(speech[0] * FRAME, (speech.at(-1) + 1) * FRAME);
}

describe('the real detector over generated speech in the webview', () => {
  let app;
  let dir;
  let page;
  const speech = {};

  before(async () => {
    dir = await mkdtemp(path.join(os.tmpdir(), 'quenvar-voice-'));
    for (const [name, text] of Object.entries({ first: FIRST, second: SECOND })) {
      speech[name] = await wavSamples(await speechFile(text, path.join(dir, `${name}.wav`)));
    }
    app = await launchApp();
    ({ page } = pageTools(app));
  });

  after(() => cleanUp(app?.quit, () => rm(dir, { recursive: true, force: true })));

  test('two sentences 1.5 s apart are two utterances', async () => {
    const audio = joinAudio([0.5, speech.first, 1.5, speech.second, 1.5]);
    const { utterances, probabilities } = await analyseSpeechInPage(page, audio);
    assert.equal(utterances.length, 2, `probabilities ${probabilities.map((p) => p.toFixed(2))}`);
    const [first, second] = utterances;
    const secondStarts = (0.5 + 1.5) * 16000 + speech.first.length;
    assert.ok(first[1] * FRAME < secondStarts && second[0] * FRAME >= secondStarts - 2 * FRAME);
  });

  test('a 150 ms burst of speech is no utterance', async () => {
    const { probabilities } = await analyseSpeechInPage(page, joinAudio([speech.first, 0.5]));
    const loud = probabilities.findIndex((p) => p >= 0.5);
    const burst = speech.first.slice(loud * FRAME, loud * FRAME + 2400);
    const { utterances } = await analyseSpeechInPage(page, joinAudio([0.96, burst, 1.5]));
    assert.deepEqual(utterances, []);
  });

  test('7 quiet frames inside speech keep one utterance, 8 split it', async () => {
    // Whole frames of the model's own speech, then silence: the model still
    // hears speech in the first frames of silence (its state carries over),
    // so the quiet frames are counted from the probabilities it gives.
    const first = speechFrames(
      speech.first,
      (await analyseSpeechInPage(page, speech.first)).probabilities,
    );
    const second = speechFrames(
      speech.second,
      (await analyseSpeechInPage(page, speech.second)).probabilities,
    );
    const lead = 10;
    const withSilence = (frames) =>
      joinAudio([
        new Float32Array(lead * FRAME),
        first,
        new Float32Array(frames * FRAME),
        second,
        new Float32Array(12 * FRAME),
      ]);
    const gapStart = lead + first.length / FRAME;
    const probe = await analyseSpeechInPage(page, withSilence(20));
    const tail = probe.probabilities.slice(gapStart).findIndex((p) => p < 0.35);

    for (const [quiet, count] of [
      [7, 1],
      [8, 2],
    ]) {
      const run = await analyseSpeechInPage(page, withSilence(tail + quiet));
      const gap = run.probabilities.slice(gapStart, gapStart + tail + quiet + 1);
      const shown = gap.map((p) => p.toFixed(2)).join(' ');
      // The silence holds exactly `quiet` quiet frames, and the second part
      // is heard as speech at once.
      assert.deepEqual(
        gap.map((p) => (p < 0.35 ? 'q' : p >= 0.5 ? 's' : '-')).join(''),
        's'.repeat(tail) + 'q'.repeat(quiet) + 's',
        shown,
      );
      assert.equal(run.utterances.length, count, shown);
    }
  });
});

describe('voice input through a real microphone path', () => {
  let audio;
  let transcriber;
  let provider;
  let app;
  let dir;
  let tools;
  before(async () => {
    dir = await mkdtemp(path.join(os.tmpdir(), 'quenvar-voice-'));
    audio = await startPulseAudio();
    transcriber = await startTranscriptionServer({ text: (n) => ` ${[FIRST, SECOND][n]}\n` });
    provider = await startTextProvider();
    ({ app, tools } = await launchAppHearing(audio, transcriber, provider));
  });

  after(() =>
    cleanUp(app?.quit, provider?.close, transcriber?.close, audio?.stop, () =>
      rm(dir, { recursive: true, force: true }),
    ),
  );

  test('spoken words become the question, its answer streams, and speaking again asks again', async () => {
    const { one, click, page } = tools;
    // Keeps what the page opens, to see later that it was all released.
    await page(`
      const capture = (window.__voiceCapture = { streams: [], contexts: [] });
      const getUserMedia = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
      navigator.mediaDevices.getUserMedia = async (constraints) => {
        const stream = await getUserMedia(constraints);
        capture.streams.push(stream);
        return stream;
      };
      window.AudioContext = class extends AudioContext {
        constructor(...args) {
          super(...args);
          capture.contexts.push(this);
        }
      };
      // What the button showed and when, for the message of a failure.
      const started = performance.now();
      capture.faces = [];
      new MutationObserver(() => {
        const face = document.querySelector('[data-face]')?.dataset.face ?? 'none';
        if (capture.faces.at(-1)?.[1] !== face) {
          capture.faces.push([Math.round(performance.now() - started), face]);
        }
      }).observe(document.body, { subtree: true, childList: true, attributeFilter: ['data-face'] });
      // What the question box showed, frame by frame: a quick answer clears
      // it again sooner than the test could ask for it.
      capture.boxes = [];
      const sampleBox = () => {
        const shown = document.querySelector('textarea')?.value ?? null;
        if (capture.boxes.at(-1) !== shown) capture.boxes.push(shown);
        requestAnimationFrame(sampleBox);
      };
      requestAnimationFrame(sampleBox);`);
    // Why no utterance arrived: the button's faces over time, the audio
    // context's state and any error the overlay shows.
    const heard = () =>
      page(`const { faces, contexts } = window.__voiceCapture;
            const error = document.querySelector('[role="alert"]')?.textContent ?? null;
            return JSON.stringify({ faces, contexts: contexts.map((c) => c.state), error });`);
    const boxes = () => page(`return window.__voiceCapture.boxes;`);
    await click(await one('[aria-label="Toggle voice input"]'));
    const listening = await one('[data-face="listening"]', 'the listening button');
    assert.equal(await listening.getAttribute('aria-label'), 'Stop listening');
    // The page captures from the test's virtual microphone, not a mock device.
    const label = await page(
      `return window.__voiceCapture.streams[0]?.getAudioTracks()[0]?.label ?? null;`,
    );
    assert.equal(label, 'Remapped Monitor of Null Output');
    // The capture starts recording a moment after the page has the stream:
    // speak once the server has the app's recording running, as a person
    // speaks once the button shows that it listens.
    await waitFor(() => audio.recording(), { what: 'the app recording from the microphone' });

    const file = path.join(dir, 'question.wav');
    await spokenFile(FIRST, file);
    await audio.play(file);

    await waitFor(() => transcriber.requests.length === 1, {
      what: 'the transcription request',
      timeout: 15000,
    }).catch(async (error) => {
      error.message += ` (heard: ${await heard()})`;
      throw error;
    });
    const [request] = transcriber.requests;
    assert.equal(request.authorization, 'Bearer sk-e2e');
    assert.deepEqual(
      [request.model, request.responseFormat, request.fileName],
      ['whisper-1', 'text', 'audio.wav'],
    );
    assert.ok(request.fileBytes > 44 + 16000, `a WAV of ${request.fileBytes} bytes`);

    await waitUntil(async () => (await boxes()).includes(FIRST), {
      what: 'the question in the box',
    }).catch(async (error) => {
      error.message += ` (the box showed: ${JSON.stringify(await boxes())})`;
      throw error;
    });
    await waitUntil(
      async () =>
        (await tools.textOf(await tools.panel('AI Response'))).includes(`You asked: ${FIRST}`),
      {
        what: 'the answer',
        timeout: 20000,
      },
    );
    assert.equal(provider.requests.length, 1);
    // Still listening: the answer did not stop the detector, and speaking
    // again asks a new question.
    assert.ok(await one('[data-face="listening"]', 'listening after the answer'));
    const next = path.join(dir, 'next.wav');
    await spokenFile(SECOND, next);
    await audio.play(next);
    await waitUntil(
      async () =>
        (await tools.textOf(await tools.panel('AI Response'))).includes(`You asked: ${SECOND}`),
      { what: 'the second answer', timeout: 20000 },
    );
    assert.equal(transcriber.requests.length, 2);
    assert.equal(provider.requests.length, 2);
  });

  test('switching voice input off stops the microphone and closes the audio context', async () => {
    const { one, click, findAll, page } = tools;
    await click(await one('[aria-label="Stop listening"]'));
    await waitUntil(async () => (await findAll('[aria-label="Toggle voice input"]')).length === 1, {
      what: 'the microphone button',
    });
    await waitFor(
      () =>
        page(
          `const { streams, contexts } = window.__voiceCapture;
           return streams.every((s) => s.getTracks().every((t) => t.readyState === 'ended')) &&
             contexts.every((c) => c.state === 'closed') && [streams.length, contexts.length];`,
        ),
      { what: 'the microphone and audio context to be released' },
    );
    assert.deepEqual(
      await page(
        `const { streams, contexts } = window.__voiceCapture; return [streams.length, contexts.length];`,
      ),
      [1, 1],
    );
  });

  test('a refused microphone switches voice input off and says why; switching it on again retries', async () => {
    const { one, click, findAll, page, textOf } = tools;
    await page(`
      const capture = window.__voiceCapture;
      capture.allowed = navigator.mediaDevices.getUserMedia;
      navigator.mediaDevices.getUserMedia = async () => {
        throw new DOMException('Permission denied', 'NotAllowedError');
      };`);
    const alertText = async () => {
      const [alert] = await findAll('[role="alert"]');
      return alert ? textOf(alert) : null;
    };
    await click(await one('[aria-label="Toggle voice input"]'));
    await waitUntil(async () => (await alertText())?.includes('Microphone access was refused'), {
      what: 'the refusal explained in the answer panel',
    });
    const off = await one('[aria-label="Toggle voice input"]', 'voice input off again');
    assert.equal(await off.getAttribute('aria-pressed'), 'false');

    await page(`navigator.mediaDevices.getUserMedia = window.__voiceCapture.allowed;`);
    await click(off);
    await one('[data-face="listening"]', 'listening once the microphone is allowed');
    await waitUntil(async () => (await alertText()) === null, { what: 'the refusal to go' });
    await click(await one('[aria-label="Stop listening"]'));
    await one('[aria-label="Toggle voice input"]', 'voice input off');
  });
});
