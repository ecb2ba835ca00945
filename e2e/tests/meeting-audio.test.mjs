import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  cleanUp,
  closeWindow,
  OVERLAY_TITLE,
  running,
  sleep,
  startTextProvider,
  waitFor,
  waitUntil,
} from '../harness.mjs';
import {
  launchAppHearing,
  spokenFile,
  startPulseAudio,
  startTranscriptionServer,
} from '../audio.mjs';

// The source the app adds to the sound server for the meeting follows the
// default output (switched, or unplugged) and goes with the app however the
// user ends it.

const HEARD = 'Can you hear me now?';

describe("the meeting's sound source", () => {
  let audio;
  let transcriber;
  let provider;
  let dir;
  let speech;

  before(async () => {
    dir = await mkdtemp(path.join(os.tmpdir(), 'quenvar-meeting-audio-'));
    audio = await startPulseAudio({
      sinks: ['speaker', 'headphones', 'room'],
      sources: { mic: 'room.monitor' },
    });
    await audio.pactl('set-default-sink', 'speaker');
    speech = path.join(dir, 'them.wav');
    await spokenFile(HEARD, speech);
    transcriber = await startTranscriptionServer({ text: () => `${HEARD}\n` });
    provider = await startTextProvider();
  });

  after(() =>
    cleanUp(provider?.close, transcriber?.close, audio?.stop, () =>
      rm(dir, { recursive: true, force: true }),
    ),
  );

  const remapped = async () =>
    [
      ...(await audio.pactl('list', 'short', 'modules')).matchAll(
        /master=(\S+)\.monitor source_name=quenvar_/g,
      ),
    ].map((match) => match[1]);
  const remapsOnly = (sink) =>
    waitUntil(async () => (await remapped()).join() === sink, {
      what: `the meeting source over ${sink || 'nothing'}`,
      timeout: 15000,
    });

  async function listening() {
    const { app, tools } = await launchAppHearing(audio, transcriber, provider);
    await tools.click(await tools.one('[aria-label="Listen to the meeting"]'));
    await tools.one('[aria-label="Stop listening to the meeting"][aria-pressed="true"]');
    await remapsOnly('speaker');
    return { app, tools };
  }

  test('follows a switched default output and an unplugged one, and goes on SIGTERM', async () => {
    const { app, tools } = await listening();
    try {
      await audio.pactl('set-default-sink', 'headphones');
      await remapsOnly('headphones');
      // Recorded from the new output: what is played there is heard.
      await waitUntil(() => audio.recording(), { what: 'the recording', timeout: 40000 });
      await sleep(1500);
      await audio.play(speech, 'headphones');
      await waitFor(() => transcriber.requests.length >= 1, {
        what: 'the transcription of the new output',
        timeout: 20000,
      });

      // Unplugged: the sound server falls back to the speaker, and so does the app.
      const modules = await audio.pactl('list', 'short', 'modules');
      const headphones = modules.match(/^(\d+)\tmodule-null-sink\tsink_name=headphones/m)[1];
      await audio.pactl('unload-module', headphones);
      await remapsOnly('speaker');
      await tools.one('[aria-label="Stop listening to the meeting"][aria-pressed="true"]');

      const pid = app.appPid();
      const sidecar = app.sidecarPid();
      process.kill(pid, 'SIGTERM');
      await waitFor(() => !running(pid), { what: 'the app to end' });
      await remapsOnly('');
      assert.equal(running(sidecar), false);
      assert.match(app.output(), /Ending on SIGTERM/);
    } finally {
      await app.quit();
    }
  });

  for (const [how, end] of [
    ['SIGINT', (app) => process.kill(app.appPid(), 'SIGINT')],
    ['closing the overlay', () => closeWindow(OVERLAY_TITLE)],
  ]) {
    test(`goes when the app ends by ${how}`, async () => {
      const { app } = await listening();
      try {
        const pid = app.appPid();
        await end(app);
        await waitFor(() => !running(pid), { what: 'the app to end' });
        await remapsOnly('');
      } finally {
        await app.quit();
      }
    });
  }
});
