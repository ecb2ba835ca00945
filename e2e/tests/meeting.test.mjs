import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { Key } from 'selenium-webdriver';

import { cleanUp, sleep, startTextProvider, waitFor, waitUntil } from '../harness.mjs';
import {
  launchAppHearing,
  spokenFile,
  startPulseAudio,
  startTranscriptionServer,
} from '../audio.mjs';

// Listening to the meeting: speech played into the default output (a null
// sink of a private PulseAudio server) is recorded from its monitor with no
// mock device, transcribed by a fake service, shown as the other side's line
// and sent with the next question; once listening stops, only while the user
// keeps it attached.

const HEARD = 'When is the project deadline?';

describe('the meeting transcript from what the computer plays', () => {
  let audio;
  let transcriber;
  let provider;
  let app;
  let dir;
  let tools;
  let speech;
  // The questions at the provider; stopping also has the meeting's notes written.
  const questions = () =>
    provider.requests.filter(
      (r) => !/^You write meeting notes/.test(r.body?.messages?.[0]?.content ?? ''),
    );

  before(async () => {
    dir = await mkdtemp(path.join(os.tmpdir(), 'quenvar-meeting-'));
    // A microphone too (a remapped room), which the meeting must not take.
    audio = await startPulseAudio({ sinks: ['speaker', 'room'], sources: { mic: 'room.monitor' } });
    await audio.pactl('set-default-sink', 'speaker');
    speech = path.join(dir, 'them.wav');
    await spokenFile(HEARD, speech);
    transcriber = await startTranscriptionServer({ text: () => `${HEARD}\n` });
    provider = await startTextProvider();
    ({ app, tools } = await launchAppHearing(audio, transcriber, provider));
  });

  after(() =>
    cleanUp(app?.quit, provider?.close, transcriber?.close, audio?.stop, () =>
      rm(dir, { recursive: true, force: true }),
    ),
  );

  test('with the toggle off, audio played sends nothing to transcription', async () => {
    const toggle = await tools.one('[aria-label="Listen to the meeting"]');
    assert.equal(await toggle.getAttribute('aria-pressed'), 'false');
    await audio.play(speech);
    await sleep(1500);
    assert.equal(transcriber.requests.length, 0);
    assert.equal((await tools.findAll('[aria-label="Meeting transcript"]')).length, 0);
  });

  test('the line shows as "Them" and goes with the next question; stopping releases the monitor', async () => {
    const { one, click, find, findAll, page, panel, textOf } = tools;
    await click(await one('[aria-label="Listen to the meeting"]'));
    const indicator = await one('[aria-label="Meeting transcript"]', 'the live indicator');
    assert.equal((await textOf(indicator)).trim(), 'Live');
    await one('[aria-label="Stop listening to the meeting"][aria-pressed="true"]');
    // The sound server records the default output's monitor (through the
    // source the app added for it), not the microphone. The remapped sources
    // themselves record their masters' monitors: those are left out.
    const recorded = async () => {
      const sources = await audio.pactl('list', 'short', 'sources');
      const names = new Map(sources.split('\n').map((line) => line.split('\t').slice(0, 2)));
      const outputs = await audio.pactl('list', 'short', 'source-outputs');
      return outputs
        .split('\n')
        .filter(Boolean)
        .map((line) => names.get(line.split('\t')[1]))
        .filter((name) => !name.endsWith('.monitor'));
    };
    // The detector's model and runtime load first, slowly on a busy machine.
    await waitUntil(async () => (await recorded()).length > 0, {
      what: 'the recording',
      timeout: 40000,
    });
    assert.deepEqual(
      (await recorded()).map((name) => name.replace(/\d+$/, 'PID')),
      ['quenvar_meeting_audio_PID'],
    );
    const modules = await audio.pactl('list', 'short', 'modules');
    assert.match(modules, /module-remap-source\s+master=speaker\.monitor/);
    // The detector loads before it listens.
    await sleep(1500);

    await audio.play(speech);
    await waitFor(() => transcriber.requests.length >= 1, {
      what: 'the transcription request',
      timeout: 20000,
    });
    assert.equal(transcriber.requests[0].authorization, 'Bearer sk-e2e');
    await click(indicator);
    const transcript = await panel('Meeting Transcript');
    const line = await waitUntil(
      async () => (await transcript.findElements({ css: '.transcript-line' }))[0],
      { what: 'the transcript line' },
    );
    assert.equal(await line.getAttribute('data-speaker'), 'Them');
    assert.match(
      await textOf(line),
      new RegExp(`^\\d\\d:\\d\\d:\\d\\dThem${HEARD.replace('?', '\\?')}$`),
    );
    await page(
      `document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))`,
    );

    const box = await find('textarea');
    await click(box);
    await box.sendKeys('What did they ask?', Key.ENTER);
    await waitFor(() => questions().length === 1, {
      what: 'the question at the provider',
      timeout: 20000,
    });
    const asked = questions()[0].body.messages.at(-1).content;
    assert.match(
      asked,
      /<meeting_transcript>\n\[\d\d:\d\d:\d\d\] Them: When is the project deadline\?\n<\/meeting_transcript>/,
    );
    assert.match(asked, /Question:\nWhat did they ask\?$/);

    await click(await one('[aria-label="Stop listening to the meeting"]'));
    await one('[aria-label="Listen to the meeting"][aria-pressed="false"]');
    await waitUntil(
      async () => !/master=speaker\.monitor/.test(await audio.pactl('list', 'short', 'modules')),
      { what: 'the monitor source removed' },
    );
    const before = transcriber.requests.length;
    await audio.play(speech);
    await sleep(1500);
    assert.equal(transcriber.requests.length, before);

    // Still attached after the stop, as its chip says; removed, the next
    // question goes without it.
    const chip = await one('[aria-label="Meeting transcript attached"]', 'the transcript chip');
    await waitUntil(
      async () => (await findAll('.generating')).length === 0 && (await box.isEnabled()),
      { what: 'the answer to end', timeout: 20000 },
    );
    await click(
      await chip.findElement({
        css: '[aria-label="Remove the meeting transcript from questions"]',
      }),
    );
    await box.sendKeys('And the weather?', Key.ENTER);
    await waitFor(() => questions().length === 2, {
      what: 'the second question at the provider',
      timeout: 20000,
    });
    assert.doesNotMatch(questions()[1].body.messages.at(-1).content, /meeting_transcript/);
  });
});
