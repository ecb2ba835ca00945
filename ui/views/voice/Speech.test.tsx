import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';

import { freshDefaultSettings } from '../../core/settings/defaults';
import { saveSettingsToStorage } from '../../core/settings/store';
import type { DetectorState, VoiceDetector, VoiceDetectorOptions } from '../../core/voice/detector';
import { MICROPHONE_REFUSED } from '../../core/voice/startFailure';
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

  // A transcription service the test answers by hand, one reply per request.
  function heldTranscriptions() {
    const requests: { signal: AbortSignal; answer: (text: string) => void }[] = [];
    vi.stubGlobal(
      'fetch',
      (_url: string, init: RequestInit) =>
        new Promise<Response>((resolve) =>
          requests.push({ signal: init.signal!, answer: (text) => resolve(new Response(text)) }),
        ),
    );
    return requests;
  }

  it.each([
    ['clicked off', async ({ button }: ReturnType<typeof setup>) => userEvent.click(button())],
    ['removed', async ({ view }: ReturnType<typeof setup>) => view.unmount()],
  ])(
    'switched off mid-transcription (%s), it aborts the request and never asks its text',
    async (_, switchOff) => {
      const requests = heldTranscriptions();
      const speech = setup();
      const { fake, props } = speech;
      await waitFor(() => expect(fake.made).toHaveLength(1));
      act(() => fake.made[0].set({ loading: false, listening: true }));
      act(() => fake.made[0].options.onUtterance(new Float32Array(160)));
      expect(requests).toHaveLength(1);

      await act(() => switchOff(speech));
      expect(requests[0].signal.aborted).toBe(true);
      await act(async () => requests[0].answer('Too late'));
      await new Promise((resolve) => setTimeout(resolve, 0));
      expect(props.submit).not.toHaveBeenCalled();
      expect(props.onSpoken).not.toHaveBeenCalled();
      expect(props.setState).not.toHaveBeenCalledWith({ error: expect.anything() });
    },
  );

  it('asks overlapping utterances in the order they were spoken', async () => {
    const requests = heldTranscriptions();
    const { fake, props, button } = setup();
    await waitFor(() => expect(fake.made).toHaveLength(1));
    act(() => fake.made[0].set({ loading: false, listening: true }));
    act(() => fake.made[0].options.onUtterance(new Float32Array(16000)));
    act(() => fake.made[0].options.onUtterance(new Float32Array(1600)));

    await act(async () => requests[1].answer('and the second'));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(props.submit).not.toHaveBeenCalled();
    expect(button().dataset.face).toBe('transcribing');
    await act(async () => requests[0].answer('The first'));
    await waitFor(() => expect(props.submit).toHaveBeenCalledTimes(2));
    expect(props.submit.mock.calls).toEqual([['The first'], ['and the second']]);
    expect(button().dataset.face).toBe('listening');
  });

  it('with the microphone refused, switches voice input off and says how to allow it', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const { fake, props } = setup();
    await waitFor(() => expect(fake.made).toHaveLength(1));
    act(() => fake.made[0].set({ loading: false, errored: 'Permission denied', refused: true }));
    await waitFor(() => expect(props.setEnableVAD).toHaveBeenCalledWith(false));
    expect(props.setState).toHaveBeenCalledWith({ error: MICROPHONE_REFUSED });
  });

  it('destroys the detector when the button goes', async () => {
    const { fake, view } = setup();
    await waitFor(() => expect(fake.made).toHaveLength(1));
    view.unmount();
    expect(fake.made[0].detector.destroy).toHaveBeenCalled();
  });
});
