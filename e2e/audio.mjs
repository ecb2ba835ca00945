// Real audio for the tests: a private PulseAudio server whose null sinks and
// virtual sources stand in for speakers and microphones, speech made with
// espeak-ng, and an OpenAI-compatible transcription service on loopback.
import { execFile, spawn } from 'node:child_process';
import { chmod, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { launchApp, waitFor } from './harness.mjs';
import { OPENAI_TEST_SETTINGS, pageTools } from './overlayPage.mjs';

const run = promisify(execFile);

export const SPEECH_RATE = 16000;

/**
 * Starts PulseAudio in the foreground with a private runtime folder. Each of
 * `sinks` is a null sink (what is played into it can be recorded from
 * "<sink>.monitor"); each of `sources` maps a name to the monitor it remaps,
 * a virtual microphone. `defaultSource` becomes the default input. `env` is
 * what a client (the app) needs to reach this server and no other.
 */
export async function startPulseAudio({
  sinks = ['speaker'],
  sources = { mic: 'speaker.monitor' },
  defaultSource = 'mic',
} = {}) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'quenvar-pulse-'));
  await chmod(dir, 0o700);
  const server = `unix:${path.join(dir, 'native')}`;
  const modules = [
    `module-native-protocol-unix socket=${path.join(dir, 'native')} auth-anonymous=1`,
    ...sinks.map((sink) => `module-null-sink sink_name=${sink}`),
    ...Object.entries(sources).map(
      ([name, master]) => `module-remap-source master=${master} source_name=${name}`,
    ),
  ];
  const env = { ...process.env, XDG_RUNTIME_DIR: dir, HOME: dir, PULSE_SERVER: server };
  const daemon = spawn(
    'pulseaudio',
    [
      '--daemonize=no',
      '--exit-idle-time=-1',
      '--disallow-exit',
      '-n',
      '--use-pid-file=no',
      '--log-target=stderr',
      ...modules.map((module) => `--load=${module}`),
    ],
    { env, stdio: ['ignore', 'ignore', 'pipe'] },
  );
  let log = '';
  daemon.stderr.on('data', (piece) => (log += piece));
  const exited = new Promise((resolve) => daemon.once('exit', resolve));
  const clientEnv = { XDG_RUNTIME_DIR: dir, PULSE_SERVER: server };
  const pactl = (...args) =>
    run('pactl', ['-s', server, ...args], { env }).then(({ stdout }) => stdout);
  const audio = {
    /** Variables for a client of this server (add them to the app's environment). */
    env: clientEnv,
    server,
    pid: daemon.pid,
    log: () => log,
    pactl,
    /**
     * Plays a sound file into `sink` and resolves when it has been played,
     * with a short buffer so that the sound arrives when the call says.
     */
    play: (file, sink = sinks[0]) =>
      run('paplay', ['-s', server, '-d', sink, '--latency-msec=20', file], { env }),
    /** Whether a client (not one of the server's own modules) is recording, uncorked. */
    async recording() {
      const outputs = (await pactl('list', 'source-outputs')).split(/\n(?=Source Output #)/);
      return outputs.some(
        (output) => /Driver: protocol-native\.c/.test(output) && /Corked: no/.test(output),
      );
    },
    async stop() {
      if (daemon.exitCode === null && daemon.signalCode === null) daemon.kill('SIGTERM');
      const timer = setTimeout(() => daemon.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
      daemon.stderr.destroy();
      await rm(dir, { recursive: true, force: true });
    },
  };
  try {
    await waitFor(
      () =>
        pactl('info').then(
          () => true,
          () => daemon.exitCode !== null,
        ),
      {
        what: 'the PulseAudio server',
      },
    );
    if (daemon.exitCode !== null) throw new Error(`pulseaudio exited:\n${log}`);
    if (defaultSource) await pactl('set-default-source', defaultSource);
  } catch (error) {
    await audio.stop();
    throw error;
  }
  return audio;
}

/** Speaks `text` into a mono 16-bit WAV file at `rate` (espeak-ng, resampled by sox). */
export async function speechFile(text, file, rate = SPEECH_RATE) {
  const raw = `${file}.espeak.wav`;
  await run('espeak-ng', ['-w', raw, text]);
  await run('sox', [raw, '-r', String(rate), '-c', '1', '-b', '16', file]);
  await rm(raw, { force: true });
  return file;
}

/**
 * Speaks `text` into `file` followed by a second of silence, the pause that
 * ends an utterance for the voice detector; answers the file.
 */
export async function spokenFile(text, file) {
  await writeFile(file, wavBytes(joinAudio([await wavSamples(await speechFile(text, file)), 1])));
  return file;
}

/** The samples of a 16-bit PCM WAV file, as floats in −1..1. */
export async function wavSamples(file) {
  const bytes = await readFile(file);
  let offset = 12;
  while (offset + 8 <= bytes.length) {
    const id = bytes.toString('ascii', offset, offset + 4);
    const size = bytes.readUInt32LE(offset + 4);
    if (id === 'data') {
      const count = Math.floor(Math.min(size, bytes.length - offset - 8) / 2);
      const samples = new Float32Array(count);
      for (let i = 0; i < count; i++) samples[i] = bytes.readInt16LE(offset + 8 + i * 2) / 32768;
      return samples;
    }
    offset += 8 + size + (size % 2);
  }
  throw new Error(`${file} has no data chunk`);
}

/** `samples` as a mono 16-bit WAV file's bytes. */
export function wavBytes(samples, rate = SPEECH_RATE) {
  const data = Buffer.alloc(samples.length * 2);
  samples.forEach((s, i) =>
    data.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(s * 32767))), i * 2),
  );
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'ascii');
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8, 'ascii');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36, 'ascii');
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

/** Joins pieces of samples (Float32Arrays, or numbers of seconds of silence). */
export function joinAudio(pieces, rate = SPEECH_RATE) {
  const parts = pieces.map((piece) =>
    typeof piece === 'number' ? new Float32Array(Math.round(piece * rate)) : piece,
  );
  const out = new Float32Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

/**
 * OpenAI's audio transcription endpoint on 127.0.0.1, with the CORS a page
 * needs: answers `text(n)` for the n-th request (from 0) as plain text, with
 * the status `status(n)` (200 unless given).
 * Records each request's arrival time, authorization, fields and file size.
 */
export async function startTranscriptionServer({ text = () => 'Hello.', status = () => 200 } = {}) {
  const requests = [];
  const server = http.createServer(async (req, res) => {
    res.setHeader('access-control-allow-origin', '*');
    if (req.method === 'OPTIONS') {
      res.writeHead(204, {
        'access-control-allow-headers': 'authorization, content-type',
        'access-control-allow-methods': 'POST',
      });
      res.end();
      return;
    }
    const arrivedAt = Date.now();
    const chunks = [];
    for await (const piece of req) chunks.push(piece);
    if (req.method !== 'POST' || req.url !== '/v1/audio/transcriptions') {
      res.writeHead(404).end();
      return;
    }
    const form = await new Response(Buffer.concat(chunks), {
      headers: { 'content-type': req.headers['content-type'] ?? '' },
    }).formData();
    const file = form.get('file');
    requests.push({
      arrivedAt,
      authorization: req.headers.authorization,
      model: form.get('model'),
      responseFormat: form.get('response_format'),
      fileName: file?.name,
      fileBytes: file?.size,
    });
    res.writeHead(status(requests.length - 1), { 'content-type': 'text/plain' });
    res.end(text(requests.length - 1));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    base: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
      }),
  };
}

/**
 * Runs the app's own detector module over 16 kHz `samples` in a page of the
 * app (`page` as from pageTools): the model's probability per frame, the
 * utterances as [first frame, end frame], and the processing time.
 */
export async function analyseSpeechInPage(page, samples) {
  const pcm = Buffer.from(Int16Array.from(samples, (s) => Math.round(s * 32767)).buffer);
  return page(
    `const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
     const pcm = new Int16Array(bytes.buffer);
     const samples = Float32Array.from(pcm, (s) => s / 32767);
     const detector = await import('/assets/voice-detector.js');
     return detector.analyseSpeech(samples, '/vad/');`,
    pcm.toString('base64'),
  );
}

/**
 * The app hearing `audio`'s sound server, with speech transcribed by
 * `transcriber`, the sidecar already running (external), and OpenAI settings
 * stored, as a user of voice input has them. Answers the app and its page tools.
 */
export async function launchAppHearing(audio, transcriber, provider) {
  const app = await launchApp({
    env: {
      ...audio.env,
      QUENVAR_TRANSCRIPTION_API_BASE: transcriber.base,
      OPENAI_BASE_URL: provider.url,
    },
  });
  await app.sidecarReady();
  const tools = pageTools(app);
  await tools.one('textarea[placeholder="Ask me anything..."]', 'the bar');
  await tools.page(`localStorage.setItem('settings', arguments[0])`, OPENAI_TEST_SETTINGS);
  return { app, tools };
}
