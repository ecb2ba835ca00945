import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';

import { cleanUp, sleep, startTextProvider, waitFor, waitUntil } from '../harness.mjs';
import {
  launchAppHearing,
  spokenFile,
  startPulseAudio,
  startTranscriptionServer,
} from '../audio.mjs';

// Meeting awareness under a private sound server: a call noticed from its
// streams is only suggested (nothing is recorded before Listen); the other
// side heard through the microphone is neither a "Me" line nor a question;
// and the live pill counts what became of each utterance, amber while
// transcriptions fail.

const run = promisify(execFile);
const HEARD = 'Could you send me the quarterly budget before Friday?';
const SUGGESTION = '[role="dialog"][aria-label="Call noticed"]';

describe('meeting awareness', () => {
  let audio;
  let transcriber;
  let provider;
  let app;
  let tools;
  let dir;
  let speech;
  let silence;
  // What the transcription service answers, by request number; HEARD otherwise.
  const replies = [];

  before(async () => {
    dir = await mkdtemp(path.join(os.tmpdir(), 'quenvar-awareness-'));
    audio = await startPulseAudio({ sinks: ['speaker', 'room'], sources: { mic: 'room.monitor' } });
    await audio.pactl('set-default-sink', 'speaker');
    speech = await spokenFile(HEARD, path.join(dir, 'them.wav'));
    silence = path.join(dir, 'silence.wav');
    await run('sox', ['-n', '-r', '16000', '-c', '1', '-b', '16', silence, 'trim', '0', '90']);
    transcriber = await startTranscriptionServer({
      text: (n) => replies[n]?.text ?? `${HEARD}\n`,
      status: (n) => replies[n]?.status ?? 200,
    });
    provider = await startTextProvider();
    ({ app, tools } = await launchAppHearing(audio, transcriber, provider));
  });

  after(() =>
    cleanUp(app?.quit, provider?.close, transcriber?.close, audio?.stop, () =>
      rm(dir, { recursive: true, force: true }),
    ),
  );

  /** A softphone in a call: it records the microphone and plays to the speaker. */
  function fakeCall(application) {
    const options = { env: { ...process.env, ...audio.env }, stdio: 'ignore' };
    const property = `--property=application.name=${application}`;
    return [
      spawn('pacat', ['-s', audio.server, '--record', '--raw', property], options),
      spawn('paplay', ['-s', audio.server, '-d', 'speaker', property, silence], options),
    ];
  }

  /** The clients recording, other than the fake calls (and the server's own modules). */
  async function appRecordings() {
    const outputs = JSON.parse(await audio.pactl('-f', 'json', 'list', 'source-outputs'));
    return outputs.filter(
      (output) =>
        output.client !== null &&
        !['Teams', 'Zoom'].includes(output.properties['application.name']),
    );
  }
  const meetingSourceLoaded = async () =>
    /source_name=quenvar_/.test(await audio.pactl('list', 'short', 'modules'));

  async function assertNothingRecorded() {
    assert.deepEqual(await appRecordings(), []);
    assert.equal(await meetingSourceLoaded(), false);
    assert.equal(transcriber.requests.length, 0);
  }

  const suggestionText = async () => {
    const [shown] = await tools.findAll(SUGGESTION);
    return shown ? (await tools.textOf(shown)).trim() : null;
  };
  const pill = () => tools.one('[aria-label="Meeting transcript"]', 'the live pill');

  test('a call is suggested after ten seconds, and nothing is recorded before Listen', async () => {
    const { one, click, withText, page } = tools;
    const calls = [...fakeCall('Zoom'), ...fakeCall('Teams')];
    try {
      await sleep(5000);
      assert.equal(await suggestionText(), null, 'no suggestion before ten seconds');
      await assertNothingRecorded();

      await waitUntil(async () => (await suggestionText())?.startsWith('A call seems'), {
        what: 'the call suggestion',
        timeout: 20000,
      });
      assert.match(
        await suggestionText(),
        /^A call seems to be on in Teams\. Listen to the meeting\?/,
      );
      await assertNothingRecorded();

      await click(await withText(`${SUGGESTION} button`, 'Never for this app'));
      await waitUntil(async () => (await suggestionText())?.includes('on in Zoom.'), {
        what: 'the other call suggested',
      });
      assert.deepEqual(
        await page(
          `return JSON.parse(localStorage.getItem('settings')).meetingCallsNeverSuggested;`,
        ),
        ['Teams'],
      );
      await assertNothingRecorded();

      await click(await withText(`${SUGGESTION} button`, 'Listen'));
      await one('[aria-label="Stop listening to the meeting"][aria-pressed="true"]');
      await waitUntil(async () => (await suggestionText()) === null, {
        what: 'the suggestion to go',
      });
      await waitFor(meetingSourceLoaded, { what: 'the meeting source' });

      // Listened to, the call is not suggested again when listening stops.
      await click(await one('[aria-label="Stop listening to the meeting"]'));
      await one('[aria-label="Listen to the meeting"][aria-pressed="false"]');
      await sleep(4500);
      assert.equal(await suggestionText(), null);
    } finally {
      for (const child of calls) child.kill();
    }
  });

  test('the other side heard through the microphone is one "Them" line and no question', async () => {
    const { one, click, findAll, page } = tools;
    await click(await one('[aria-label="Listen to the meeting"]'));
    await click(await one('[aria-label="Toggle voice input"]'));
    await one('[data-face="listening"]', 'voice input listening');
    // Both the monitor and the microphone are recorded.
    await waitUntil(async () => (await appRecordings()).filter((o) => !o.corked).length >= 2, {
      what: 'the meeting and the microphone recorded',
      timeout: 40000,
    });
    await sleep(1500);
    const before = transcriber.requests.length;
    // Laptop speakers: what the speaker plays, the microphone hears too.
    await Promise.all([audio.play(speech, 'speaker'), audio.play(speech, 'room')]);
    await waitFor(() => transcriber.requests.length >= before + 2, {
      what: 'both utterances transcribed',
      timeout: 20000,
    });
    await click(await pill());
    await tools.panel('Meeting Transcript');
    const lines = () =>
      page(`return [...document.querySelectorAll('.transcript-line')].map((line) =>
              [line.dataset.speaker, line.querySelector('.transcript-line__text').textContent]);`);
    await waitUntil(async () => (await lines()).length > 0, { what: 'the "Them" line' });
    // Long enough for the echo to have been asked, had it not been dropped.
    await sleep(3000);
    assert.deepEqual(await lines(), [['Them', HEARD]]);
    assert.equal(provider.requests.length, 0);
    assert.equal((await findAll('[aria-label="AI Response"]')).length, 0);

    await click(await one('[aria-label="Stop listening"]'));
    await one('[aria-label="Toggle voice input"]', 'voice input off');
  });

  test('the live pill counts failed and dropped utterances, amber with the reason while failing', async () => {
    const { one, click, textOf } = tools;
    // Listening anew starts the counts afresh.
    await click(await one('[aria-label="Stop listening to the meeting"]'));
    await click(await one('[aria-label="Listen to the meeting"]'));
    await one('[aria-label="Stop listening to the meeting"][aria-pressed="true"]');
    await waitUntil(async () => (await appRecordings()).some((o) => !o.corked), {
      what: 'the meeting recorded',
      timeout: 40000,
    });
    await sleep(1500);
    const first = transcriber.requests.length;
    replies[first] = { status: 500, text: 'upstream down' };
    replies[first + 1] = { text: 'Thank you for watching.\n' };
    const pillShows = async (expected, faltering) => {
      await waitUntil(
        async () => {
          const shown = await pill();
          const text = (await textOf(shown)).replace(/\s+/g, ' ');
          const amber = (await shown.getAttribute('class')).includes('is-faltering');
          return text === expected && amber === faltering;
        },
        { what: `the pill to read "${expected}"`, timeout: 20000 },
      ).catch(async (error) => {
        error.message += ` (it reads "${await textOf(await pill())}")`;
        throw error;
      });
    };
    const heard = async (count) => {
      await audio.play(speech, 'speaker');
      await waitFor(() => transcriber.requests.length >= first + count, {
        what: `utterance ${count} transcribed`,
        timeout: 20000,
      });
    };

    await heard(1);
    await pillShows('Service error01 failed', true);
    const title = await (await pill()).getAttribute('title');
    assert.match(title, /the transcription service failed \(500\)/);
    assert.match(title, /0 transcribed, 1 failed, 0 dropped/);

    // The service answered again (with what it gives for silence): no longer amber.
    await heard(2);
    await pillShows('Live01 failed1 dropped', false);

    await heard(3);
    await pillShows('Live11 failed1 dropped', false);
  });
});
