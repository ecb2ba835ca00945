// @vitest-environment node

import { createServer, type IncomingMessage, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';

import type { AppSettings } from '../settings/types';
import { transcribeAudio } from './transcription';
import { NO_KEY_FOR_OPENAI, NO_KEY_FOR_OTHER_PROVIDER, transcriptionKey } from './voiceKey';

// A fake transcription service on loopback, so the multipart body is the one
// the platform's own fetch builds.
interface Received {
  method?: string;
  url?: string;
  authorization?: string;
  form: FormData;
}

async function readForm(request: IncomingMessage): Promise<FormData> {
  const chunks: Buffer[] = [];
  for await (const chunk of request) chunks.push(chunk as Buffer);
  const reply = new Response(Buffer.concat(chunks), {
    headers: { 'Content-Type': request.headers['content-type'] ?? '' },
  });
  return reply.formData();
}

let server: Server;
let apiBase: string;
let received: Received[];
let answer: { status: number; body: string };

beforeAll(async () => {
  server = createServer((request, response) => {
    void readForm(request).then((form) => {
      received.push({
        method: request.method,
        url: request.url,
        authorization: request.headers.authorization,
        form,
      });
      response.writeHead(answer.status, { 'Content-Type': 'text/plain' });
      response.end(answer.body);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  apiBase = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));
beforeEach(() => {
  received = [];
  answer = { status: 200, body: '  What is on my calendar today?\n' };
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('transcribeAudio', () => {
  it('posts the WAV file, model and format with the key, and trims the text', async () => {
    const text = await transcribeAudio(new Float32Array(1600), 'sk-test', {
      apiBase,
      fetch: globalThis.fetch,
    });
    expect(text).toBe('What is on my calendar today?');
    const [request] = received;
    expect(request.method).toBe('POST');
    expect(request.url).toBe('/v1/audio/transcriptions');
    expect(request.authorization).toBe('Bearer sk-test');
    const file = request.form.get('file') as File;
    expect(file.name).toBe('audio.wav');
    expect(file.type).toBe('audio/wav');
    expect(file.size).toBe(44 + 3200);
    expect(request.form.get('model')).toBe('whisper-1');
    expect(request.form.get('response_format')).toBe('text');
  });

  it('fails a refused request with its status line and body, and logs it', async () => {
    answer = { status: 401, body: '{"error":"bad key"}' };
    const call = transcribeAudio(new Float32Array(10), 'sk-bad', { apiBase });
    await expect(call).rejects.toThrow(
      'Transcription API Error: 401 Unauthorized\n{"error":"bad key"}',
    );
    expect(console.error).toHaveBeenCalledWith('Transcription error:', expect.any(Error));
  });

  it('aborted, rejects without logging a failure', async () => {
    const controller = new AbortController();
    const call = transcribeAudio(new Float32Array(10), 'sk', {
      apiBase,
      signal: controller.signal,
      fetch: (url, init) => {
        controller.abort();
        return globalThis.fetch(url, init);
      },
    });
    await expect(call).rejects.toThrow();
    expect(console.error).not.toHaveBeenCalled();
  });

  it('passes a network failure on after logging it', async () => {
    const call = transcribeAudio(new Float32Array(10), 'sk', { apiBase: 'http://127.0.0.1:1' });
    await expect(call).rejects.toThrow();
    expect(console.error).toHaveBeenCalledWith('Transcription error:', expect.anything());
  });
});

describe('transcriptionKey', () => {
  const settings = (fields: Partial<AppSettings>): Partial<AppSettings> => ({
    selectedProvider: 'openai',
    apiKey: '',
    isApiKeySubmitted: false,
    openAiApiKey: '',
    isOpenAiApiKeySubmitted: false,
    ...fields,
  });
  it.each([
    ['openai uses its chat key', { apiKey: 'chat', isApiKeySubmitted: true }, { key: 'chat' }],
    [
      'openai uses its chat key even with a voice key submitted',
      {
        apiKey: 'chat',
        isApiKeySubmitted: true,
        openAiApiKey: 'voice',
        isOpenAiApiKeySubmitted: true,
      },
      { key: 'chat' },
    ],
    [
      'openai does not fall back to the voice key',
      { openAiApiKey: 'voice', isOpenAiApiKeySubmitted: true },
      { warning: NO_KEY_FOR_OPENAI },
    ],
    ['openai with a typed but unsubmitted key', { apiKey: 'chat' }, { warning: NO_KEY_FOR_OPENAI }],
    [
      'another provider uses the voice key',
      {
        selectedProvider: 'claude',
        apiKey: 'anthropic',
        isApiKeySubmitted: true,
        openAiApiKey: 'voice',
        isOpenAiApiKeySubmitted: true,
      },
      { key: 'voice' },
    ],
    [
      'another provider never sends its own chat key',
      { selectedProvider: 'claude', apiKey: 'anthropic', isApiKeySubmitted: true },
      { warning: NO_KEY_FOR_OTHER_PROVIDER },
    ],
    [
      'another provider with the voice key typed but not submitted',
      { selectedProvider: 'grok', openAiApiKey: 'voice' },
      { warning: NO_KEY_FOR_OTHER_PROVIDER },
    ],
  ])('%s', (_, fields, expected) => {
    expect(transcriptionKey(settings(fields))).toEqual(expected);
  });

  it('without stored settings there is no key', () => {
    expect(transcriptionKey(null)).toEqual({ warning: NO_KEY_FOR_OTHER_PROVIDER });
  });
});
