// @vitest-environment jsdom
import { installFakeHost, removeFakeHost } from '../hostTesting';
import { forgetSidecarToken } from '../sidecar';
import { customProviderRecord, emptyDraft } from '../settings/customProviders';
import { chosenTranscriptionServer, transcribeAtServer } from './serverTranscription';
import { transcriptionKey } from './voiceKey';

const server = customProviderRecord('custom-whisper-1', {
  ...emptyDraft(),
  name: 'Whisper here',
  baseUrl: 'http://127.0.0.1:9000',
  authType: 'x-api-key',
});

beforeEach(() => {
  localStorage.setItem('custom_providers', JSON.stringify([server]));
  forgetSidecarToken();
  installFakeHost(async (command, args) => {
    if (command === 'read_secret') return args?.id === 'custom:custom-whisper-1' ? 'wk' : null;
    if (command === 'get_sidecar_status') return { state: 'ready' };
    return undefined;
  });
});
afterEach(() => {
  localStorage.clear();
  removeFakeHost();
});

it('is chosen only while the provider is saved, and needs no OpenAI key', () => {
  const settings = { transcriptionProvider: 'custom-whisper-1', selectedProvider: 'claude' };
  expect(chosenTranscriptionServer(settings)).toEqual({ provider: server, model: 'whisper-1' });
  expect(transcriptionKey(settings)).toEqual({ key: '' });
  expect(chosenTranscriptionServer({ transcriptionProvider: 'custom-gone' })).toBeNull();
  expect(
    transcriptionKey({ transcriptionProvider: 'custom-gone', selectedProvider: 'claude' }),
  ).toHaveProperty('warning');
});

it('sends the audio through the agent with the saved key, and shows a refusal', async () => {
  const seen: Record<string, unknown>[] = [];
  const send = vi.fn(async (_url: string, init: RequestInit) => {
    seen.push(JSON.parse(String(init.body)) as Record<string, unknown>);
    return seen.length === 1
      ? Response.json({ text: ' hi there ' })
      : Response.json(
          { error: 'The transcription server refused the audio (404)' },
          { status: 502 },
        );
  });
  const picked = { provider: server, model: 'large-v3' };
  const samples = new Float32Array(1600);
  await expect(
    transcribeAtServer(samples, picked, { send, serverUrl: 'http://agent' }),
  ).resolves.toBe('hi there');
  expect(send.mock.calls[0][0]).toBe('http://agent/api/transcribe');
  expect(seen[0]).toMatchObject({
    baseUrl: 'http://127.0.0.1:9000/v1',
    authType: 'x-api-key',
    apiKey: 'wk',
    model: 'large-v3',
  });
  // A WAV header, then 1600 samples of 16 bits.
  expect(atob(String(seen[0].audio)).slice(0, 4)).toBe('RIFF');
  expect(atob(String(seen[0].audio)).length).toBe(44 + 3200);
  await expect(
    transcribeAtServer(samples, picked, { send, serverUrl: 'http://agent' }),
  ).rejects.toThrow('Transcription failed: The transcription server refused the audio (404)');
});
