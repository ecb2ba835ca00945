import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';

import { freshDefaultSettings } from '../../core/settings/defaults';
import { saveSettingsToStorage } from '../../core/settings/store';
import type { DetectorState, VoiceDetector, VoiceDetectorOptions } from '../../core/voice/detector';
import { Speech } from './Speech';

vi.mock('../../core/runtimeSettings', async (importActual) => {
  const actual = await importActual<typeof import('../../core/runtimeSettings')>();
  const page = actual.pageSettingsFrom({ apiBases: { openai: 'http://127.0.0.1:4010' } });
  return { ...actual, loadPageSettings: async () => page };
});

// A detector the test drives by hand.
function fakeDetector() {
  const made: {
    options: VoiceDetectorOptions;
    detector: VoiceDetector;
    set: (s: Partial<DetectorState>) => void;
  }[] = [];
  const create = (options: VoiceDetectorOptions): VoiceDetector => {
    let state: DetectorState = {
      listening: false,
      userSpeaking: false,
      loading: true,
      errored: null,
    };
    const listeners = new Set<() => void>();
    const set = (fields: Partial<DetectorState>) => {
      state = { ...state, ...fields };
      listeners.forEach((listener) => listener());
    };
    const detector: VoiceDetector = {
      getState: () => state,
      subscribe: (listener) => {
        listeners.add(listener);
        return () => listeners.delete(listener);
      },
      start: vi.fn(async () => set({ listening: true })),
      pause: vi.fn(async () => set({ listening: false, userSpeaking: false })),
      destroy: vi.fn(async () => {}),
    };
    made.push({ options, detector, set });
    return detector;
  };
  return { create, made };
}

function setup() {
  const fake = fakeDetector();
  const props = { submit: vi.fn(), setState: vi.fn(), setEnableVAD: vi.fn(), onSpoken: vi.fn() };
  const view = render(<Speech {...props} createDetector={fake.create} />);
  const button = () => screen.getByRole('button');
  return { fake, props, view, button };
}

beforeEach(() => {
  localStorage.clear();
  saveSettingsToStorage({
    ...freshDefaultSettings(),
    selectedProvider: 'claude',
    openAiApiKey: 'sk-voice',
    isOpenAiApiKeySubmitted: true,
  });
});
afterEach(() => vi.unstubAllGlobals());

describe('Speech', () => {
  it('shows the microphone while loading, a square while listening, a dot while speaking', async () => {
    const { fake, button } = setup();
    await waitFor(() => expect(fake.made).toHaveLength(1));
    expect(fake.made[0].options.assetPath).toBe('/vad/');
    expect(button().dataset.face).toBe('idle');
    act(() => fake.made[0].set({ loading: false, listening: true }));
    expect(button().dataset.face).toBe('listening');
    expect(button()).toHaveClass('is-listening');
    act(() => fake.made[0].set({ userSpeaking: true }));
    expect(button().dataset.face).toBe('speaking');
  });

  it('shows a spinner while an utterance is transcribed, then asks its text', async () => {
    let answer!: (reply: Response) => void;
    const fetch = vi.fn(() => new Promise<Response>((resolve) => (answer = resolve)));
    vi.stubGlobal('fetch', fetch);
    const { fake, props, button } = setup();
    await waitFor(() => expect(fake.made).toHaveLength(1));
    act(() => fake.made[0].set({ loading: false, listening: true }));

    act(() => fake.made[0].options.onUtterance(new Float32Array(160)));
    expect(button().dataset.face).toBe('transcribing');
    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('http://127.0.0.1:4010/v1/audio/transcriptions');
    expect(init.headers).toEqual({ Authorization: 'Bearer sk-voice' });

    await act(async () => answer(new Response(' Hello there \n')));
    await waitFor(() => expect(props.submit).toHaveBeenCalledWith('Hello there'));
    expect(button().dataset.face).toBe('listening');
    // The meeting transcript hears it too, dated from when it was spoken (10 ms of audio).
    const [text, startedAt] = props.onSpoken.mock.calls[0] as [string, number];
    expect(text).toBe('Hello there');
    expect(Date.now() - startedAt).toBeGreaterThanOrEqual(10);
  });

  it('puts a transcription failure into the answer panel', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.stubGlobal(
      'fetch',
      async () => new Response('quota', { status: 429, statusText: 'Too Many Requests' }),
    );
    const { fake, props } = setup();
    await waitFor(() => expect(fake.made).toHaveLength(1));
    act(() => fake.made[0].options.onUtterance(new Float32Array(16)));
    await waitFor(() =>
      expect(props.setState).toHaveBeenCalledWith({
        error: 'Transcription API Error: 429 Too Many Requests\nquota',
      }),
    );
    expect(props.submit).not.toHaveBeenCalled();
  });

  it('a click while listening pauses and switches voice input off; another starts it', async () => {
    const { fake, props, button } = setup();
    await waitFor(() => expect(fake.made).toHaveLength(1));
    const { detector, set } = fake.made[0];
    act(() => set({ loading: false, listening: true }));
    await userEvent.click(button());
    expect(detector.pause).toHaveBeenCalled();
    expect(props.setEnableVAD).toHaveBeenLastCalledWith(false);
    expect(button().dataset.face).toBe('idle');
    await userEvent.click(button());
    expect(detector.start).toHaveBeenCalled();
    expect(props.setEnableVAD).toHaveBeenLastCalledWith(true);
  });

  it('destroys the detector when the button goes', async () => {
    const { fake, view } = setup();
    await waitFor(() => expect(fake.made).toHaveLength(1));
    view.unmount();
    expect(fake.made[0].detector.destroy).toHaveBeenCalled();
  });
});
