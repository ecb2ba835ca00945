import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';

import { DESIGN_CHANNEL, startDesignSync } from '../../core/design';
import { installFakeHost, removeFakeHost } from '../../core/hostTesting';
import { forgetSidecarToken } from '../../core/sidecar';
import { ThemeProvider, useTheme } from './ThemeProvider';
import { ThemeToggle } from './ThemeToggle';

// The theme of one window, and the four paths that bring another window's
// design choice into it.

class FakeEventSource {
  static instances: FakeEventSource[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: (() => void) | null = null;
  closed = false;
  constructor(readonly url: string) {
    FakeEventSource.instances.push(this);
  }
  close() {
    this.closed = true;
  }
  emit(record: unknown) {
    this.onmessage?.(new MessageEvent('message', { data: JSON.stringify(record) }));
  }
}

const root = document.documentElement;
const relay = () => FakeEventSource.instances.at(-1)!;
/** The relay opens once the host's answer about the access token is in. */
const relayOpened = () => act(async () => {});

beforeEach(() => {
  localStorage.clear();
  root.className = '';
  FakeEventSource.instances = [];
  vi.stubGlobal('EventSource', FakeEventSource);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  forgetSidecarToken();
});
afterEach(() => {
  removeFakeHost();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function ShowTheme() {
  const { theme } = useTheme();
  return <output aria-label="theme">{theme}</output>;
}

const renderProvider = () =>
  render(
    <ThemeProvider>
      <ShowTheme />
      <ThemeToggle />
    </ThemeProvider>,
  );
const shownTheme = () => screen.getByLabelText('theme').textContent;

describe('ThemeProvider', () => {
  it('starts from the stored values, storing the design defaults when absent', async () => {
    localStorage.setItem('theme', 'dark');
    localStorage.setItem('design_gradient', 'rainbow');
    renderProvider();
    await relayOpened();
    expect(root).toHaveClass('dark');
    expect(root).toHaveAttribute('data-accent', 'bw');
    expect(root).toHaveAttribute('data-gradient', 'rainbow');
    expect(localStorage.getItem('design_accent')).toBe('bw');
    await relayOpened();
    expect(relay().url).toBe('http://127.0.0.1:8765/design/events');
  });

  it("opens the relay with the sidecar's access token in the query", async () => {
    installFakeHost(async (command) => (command === 'get_sidecar_token' ? 'a+b/c=' : null));
    renderProvider();
    await relayOpened();
    expect(relay().url).toBe('http://127.0.0.1:8765/design/events?token=a%2Bb%2Fc%3D');
  });

  it('fails outside a provider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<ShowTheme />)).toThrow('useTheme must be used within a ThemeProvider');
  });

  it('ThemeToggle cycles light → dark → system → light, storing each and following on the root', async () => {
    const user = userEvent.setup();
    localStorage.setItem('theme', 'light');
    renderProvider();
    const steps: [string, string, string][] = [];
    for (let i = 0; i < 4; i++) {
      const button = screen.getByRole('button', { name: 'Toggle theme' });
      steps.push([screen.getByText(/ mode$/).textContent!, button.title, root.className]);
      if (i < 3) await user.click(button);
    }
    expect(steps).toEqual([
      ['Light mode', 'Currently in light mode. Click to switch to dark mode.', 'light'],
      ['Dark mode', 'Currently in dark mode. Click to switch to system mode.', 'dark'],
      [
        'System mode',
        'Currently following system preference. Click to switch to light mode.',
        // jsdom has no colour-scheme preference: "system" resolves to light.
        'light',
      ],
      ['Light mode', 'Currently in light mode. Click to switch to dark mode.', 'light'],
    ]);
    expect(localStorage.getItem('theme')).toBe('light');
  });

  it('takes a change from the broadcast channel', async () => {
    renderProvider();
    const other = new BroadcastChannel(DESIGN_CHANNEL);
    other.postMessage({ type: 'accent', value: 'rainbow' });
    other.postMessage({ type: 'theme', value: 'dark' });
    other.postMessage({ type: 'theme', value: 'blue' });
    await vi.waitFor(() => expect(shownTheme()).toBe('dark'));
    expect(root).toHaveAttribute('data-accent', 'rainbow');
    expect(localStorage.getItem('design_accent')).toBe('rainbow');
    expect(localStorage.getItem('theme')).toBe('dark');
    other.close();
  });

  it('takes a change from a storage event', () => {
    renderProvider();
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: 'theme', newValue: 'dark' }));
      window.dispatchEvent(
        new StorageEvent('storage', { key: 'design_gradient', newValue: 'rainbow' }),
      );
    });
    expect(shownTheme()).toBe('dark');
    expect(root).toHaveAttribute('data-gradient', 'rainbow');
  });

  it('polls every 1200 ms while the relay is silent, and stops once it speaks', async () => {
    vi.useFakeTimers();
    renderProvider();
    await relayOpened();
    localStorage.setItem('theme', 'dark');
    act(() => vi.advanceTimersByTime(1199));
    expect(shownTheme()).toBe('system');
    act(() => vi.advanceTimersByTime(1));
    expect(shownTheme()).toBe('dark');

    // A relay record: only allowed values count.
    act(() => relay().emit({ theme: 'blue', accent: 'rainbow' }));
    expect(shownTheme()).toBe('dark');
    expect(root).toHaveAttribute('data-accent', 'rainbow');
    localStorage.setItem('theme', 'light');
    act(() => vi.advanceTimersByTime(5000));
    expect(shownTheme()).toBe('dark');

    // The relay fails: closed for good, and polling takes over again.
    act(() => relay().onerror?.());
    expect(relay().closed).toBe(true);
    act(() => vi.advanceTimersByTime(1200));
    expect(shownTheme()).toBe('light');
  });

  it('polls nothing while the window is hidden and reads the choices at once when shown', async () => {
    vi.useFakeTimers();
    let state: DocumentVisibilityState = 'visible';
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => state);
    const setVisibility = (next: DocumentVisibilityState) => {
      state = next;
      act(() => void document.dispatchEvent(new Event('visibilitychange')));
    };
    renderProvider();
    await relayOpened();
    setVisibility('hidden');
    localStorage.setItem('theme', 'dark');
    act(() => vi.advanceTimersByTime(10_000));
    expect(shownTheme()).toBe('system');

    setVisibility('visible');
    expect(shownTheme()).toBe('dark');
  });

  it('ends every path when the window goes', async () => {
    vi.useFakeTimers();
    const onTheme = vi.fn();
    const sync = startDesignSync({ onTheme });
    await relayOpened();
    const source = relay();
    sync.dispose();
    localStorage.setItem('theme', 'dark');
    window.dispatchEvent(new StorageEvent('storage', { key: 'theme', newValue: 'dark' }));
    vi.advanceTimersByTime(5000);
    expect(onTheme).not.toHaveBeenCalled();
    expect(source.closed).toBe(true);
  });
});

it('never opens the relay of a window that went before the token arrived', async () => {
  startDesignSync({ onTheme: () => {} }).dispose();
  await relayOpened();
  expect(FakeEventSource.instances).toEqual([]);
});
