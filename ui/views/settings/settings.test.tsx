import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { Mock } from 'vitest';

import { installFakeHost, removeFakeHost, type InvokeFn } from '../../core/hostTesting';
import { loadSettingsFromStorage, type AppSettings } from '../../core/settings';
import { forgetSidecarToken } from '../../core/sidecar';
import { ThemeProvider } from '../theme/ThemeProvider';
import { SettingsAccountContext, SIGNED_OUT, type SettingsAccount } from './account';
import { AdvancedSettingsPage } from './AdvancedSettingsPage';
import { requestSettingsSection, SECTION_REQUEST_KEY } from './sectionRequest';

// The settings window's page, section by section, against local storage, a
// fake host and a fake sidecar relay.

class ClosedEventSource {
  onmessage = null;
  onerror = null;
  close() {}
}
let invoke: Mock<InvokeFn>;
let answers: Record<string, () => unknown>;
let relay: Mock<(url: string, init?: RequestInit) => Promise<Response>>;
let relayUp: boolean;

const root = document.documentElement;

beforeEach(() => {
  // The design relay's debounce and status probe run on these.
  vi.useFakeTimers({ shouldAdvanceTime: true });
  localStorage.clear();
  root.className = '';
  root.removeAttribute('data-accent');
  root.removeAttribute('data-gradient');
  forgetSidecarToken();
  vi.stubGlobal('EventSource', ClosedEventSource);
  relayUp = false;
  relay = vi.fn(async (url: string) => {
    if (!relayUp) throw new TypeError('Failed to fetch');
    return new Response(url.endsWith('/ping') ? 'ok' : null, { status: 200 });
  });
  vi.stubGlobal('fetch', relay);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  answers = { is_google_connected: () => false, get_sidecar_token: () => null };
  invoke = vi.fn<InvokeFn>(async (command) => answers[command]?.());
  installFakeHost(invoke);
});
afterEach(() => {
  removeFakeHost();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function renderPage(account: SettingsAccount = SIGNED_OUT) {
  return render(
    <ThemeProvider>
      <SettingsAccountContext.Provider value={account}>
        <AdvancedSettingsPage />
      </SettingsAccountContext.Provider>
    </ThemeProvider>,
  );
}

const user = () => userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
const sidebar = () => screen.getByRole('navigation', { name: 'Settings sections' });
const openSection = async (label: string) => {
  await user().click(within(sidebar()).getByRole('button', { name: label }));
  return screen.findByRole('region', { name: label });
};
const stored = (): AppSettings => JSON.parse(localStorage.getItem('settings')!);
const personaCard = (name: string) =>
  screen
    .getAllByRole('listitem')
    .find((item) => item.querySelector('.persona-card__name')?.firstChild?.textContent === name)!;

describe('the page', () => {
  it('opens on the signed-out Profile; the sidebar collapses to first letters and back', async () => {
    renderPage();
    const nav = within(sidebar());
    expect(screen.getByRole('heading', { level: 1 })).toHaveTextContent('advanced settings');
    expect(nav.getByText('Advanced')).toBeInTheDocument();
    expect(nav.getByRole('button', { name: 'Profile' })).toHaveAttribute('aria-current', 'page');
    expect(
      within(screen.getByRole('region', { name: 'Profile' })).getByText(
        'Please sign in to view your profile.',
      ),
    ).toBeInTheDocument();

    await user().click(nav.getByRole('button', { name: 'Collapse' }));
    const items = document.querySelectorAll('.settings-sidebar__item');
    expect([...items].map((item) => item.textContent)).toEqual([
      'P',
      'Q',
      'N',
      'A',
      'D',
      'I',
      'M',
      'M',
    ]);
    expect(nav.queryByText('Advanced')).toBeNull();
    await user().click(nav.getByRole('button', { name: 'Expand' }));
    expect([...document.querySelectorAll('.settings-sidebar__item')][6]).toHaveTextContent(
      'Manage Data',
    );
  });

  it.each([
    [
      'Notifications',
      [
        'Sound alerts for message responses',
        'Desktop notifications for long tasks',
        'Daily recap emails (future)',
      ],
    ],
    ['Actions', ['New conversation shortcut', 'Quick summarize selection', 'Clipboard parsing']],
  ])('the %s section only describes', async (label, lines) => {
    renderPage();
    const section = await openSection(label);
    expect(
      within(section)
        .getAllByRole('listitem')
        .map((item) => item.textContent),
    ).toEqual(lines);
    expect(within(section).queryByRole('button')).toBeNull();
  });
});

describe('the section another window asks for', () => {
  const shown = () =>
    within(sidebar())
      .getAllByRole('button')
      .find((item) => item.getAttribute('aria-current') === 'page')?.textContent;

  it('opens on the section asked for, and shows each one asked for while open', async () => {
    requestSettingsSection('manage-data');
    renderPage();
    expect(shown()).toBe('Manage Data');
    expect(localStorage.getItem(SECTION_REQUEST_KEY)).toBeNull();

    for (const [key, label] of [
      ['quen-profiles', 'Quen Profiles'],
      ['profile', 'Profile'],
    ] as const) {
      requestSettingsSection(key);
      act(() => {
        window.dispatchEvent(
          new StorageEvent('storage', {
            key: SECTION_REQUEST_KEY,
            newValue: localStorage.getItem(SECTION_REQUEST_KEY),
          }),
        );
      });
      expect(shown()).toBe(label);
      expect(screen.getByRole('region', { name: label })).toBeInTheDocument();
    }
  });

  it.each([
    ['an old request', () => requestSettingsSection('design', Date.now() - 120_000)],
    [
      'an unknown section',
      () =>
        localStorage.setItem(SECTION_REQUEST_KEY, JSON.stringify({ section: 'x', at: Date.now() })),
    ],
    ['an unreadable request', () => localStorage.setItem(SECTION_REQUEST_KEY, '{')],
  ])('opens on Profile after %s', (_case, ask) => {
    ask();
    renderPage();
    expect(shown()).toBe('Profile');
  });
});

describe('Quen Profiles', () => {
  it('creates, activates, edits and deletes a persona, saving each change at once', async () => {
    renderPage();
    const section = await openSection('Quen Profiles');
    const view = within(section);
    expect(view.queryByRole('button', { name: 'Save Active to Profile' })).toBeNull();

    await user().click(view.getByRole('button', { name: 'Create Persona' }));
    const create = view.getByRole('button', { name: 'Create' });
    await user().type(view.getByPlaceholderText('e.g., Creative Writer'), 'Pirate');
    await user().type(
      view.getByPlaceholderText("Describe the persona's role, expertise, and behavior..."),
      '   ',
    );
    expect(create).toBeDisabled();
    await user().type(
      view.getByPlaceholderText("Describe the persona's role, expertise, and behavior..."),
      'Talk like a pirate.',
    );
    await user().click(create);
    const pirate = stored().personas.at(-1)!;
    expect(pirate).toMatchObject({
      name: 'Pirate',
      prompt: 'Talk like a pirate.',
    });
    expect(pirate.id).toMatch(/^persona-\d+-[0-9a-z]+$/);

    await user().click(within(personaCard('Pirate')).getByRole('button', { name: 'Activate' }));
    expect(stored()).toMatchObject({
      currentPersonaId: pirate.id,
      systemPrompt: 'Talk like a pirate.',
    });
    expect(within(personaCard('Pirate')).getByText('Active')).toBeInTheDocument();
    expect(within(personaCard('Pirate')).queryByRole('button', { name: 'Activate' })).toBeNull();

    // Cancel forgets what was typed; Save keeps the text as typed.
    await user().click(view.getByRole('button', { name: 'Edit Pirate' }));
    await user().type(view.getByDisplayValue('Pirate'), ' Captain');
    await user().click(view.getByRole('button', { name: 'Cancel' }));
    expect(stored().personas.at(-1)!.name).toBe('Pirate');
    await user().click(view.getByRole('button', { name: 'Edit Pirate' }));
    await user().type(view.getByDisplayValue('Pirate'), ' Captain ');
    await user().click(view.getByRole('button', { name: 'Save' }));
    expect(stored().personas.at(-1)!.name).toBe('Pirate Captain ');

    await user().click(view.getByRole('button', { name: 'Delete Pirate Captain' }));
    const after = stored();
    expect(after.personas.map((persona) => persona.id)).not.toContain(pirate.id);
    expect(after.currentPersonaId).toBe(after.personas[0].id);
    expect(within(personaCard('Legacy Custom')).getByText('Active')).toBeInTheDocument();
  }, 30_000);

  it('built-ins are starred, editable and never deletable; "View prompt" shows the prompt', async () => {
    renderPage();
    const view = within(await openSection('Quen Profiles'));
    const professor = within(personaCard('Professor'));
    expect(professor.getByLabelText('Built-in')).toBeInTheDocument();
    expect(professor.queryByRole('button', { name: /^Delete/ })).toBeNull();
    expect(professor.getByRole('button', { name: 'Edit Professor' })).toBeInTheDocument();
    expect(within(personaCard('Legacy Custom')).queryByLabelText('Built-in')).toBeNull();
    expect(view.getAllByRole('button', { name: /^Delete/ })).toHaveLength(1);

    expect(professor.queryByText(/knowledgeable university professor with expertise/)).toBeNull();
    await user().click(professor.getByRole('button', { name: 'View prompt' }));
    expect(professor.getByText(/knowledgeable university professor with expertise/)).toBeVisible();
  });

  it("keeps another window's provider change when a persona is edited here afterwards", async () => {
    renderPage();
    const view = within(await openSection('Quen Profiles'));
    // The overlay's quick settings save a provider and key while this section is open.
    const overlayCopy = loadSettingsFromStorage();
    localStorage.setItem(
      'settings',
      JSON.stringify({ ...overlayCopy, selectedProvider: 'claude', apiKey: 'sk-ant' }),
    );
    await user().click(within(personaCard('Friend')).getByRole('button', { name: 'Activate' }));
    expect(stored()).toMatchObject({
      selectedProvider: 'claude',
      apiKey: 'sk-ant',
      currentPersonaId: 'friend',
    });
    expect(view.getByText('Active').closest('li')).toHaveAttribute('data-persona', 'friend');

    // A later save in another window shows here when its storage event arrives.
    localStorage.setItem('settings', JSON.stringify({ ...stored(), currentPersonaId: 'analyst' }));
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: 'settings' }));
    });
    expect(view.getByText('Active').closest('li')).toHaveAttribute('data-persona', 'analyst');
  });

  it('signed in, "Save Active to Profile" stores the active persona and reads "Saved!" for 3 s', async () => {
    const saveToProfile = vi.fn(async () => {});
    renderPage({ isSignedIn: true, isBusy: false, saveToProfile });
    const view = within(await openSection('Quen Profiles'));
    await user().click(view.getByRole('button', { name: 'Save Active to Profile' }));
    expect(saveToProfile).toHaveBeenCalledWith({ current_persona_id: 'migrated-custom' });
    expect(view.getByRole('button', { name: 'Saved!' })).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(view.getByRole('button', { name: 'Save Active to Profile' })).toBeInTheDocument();

    saveToProfile.mockRejectedValueOnce(new Error('offline'));
    await user().click(view.getByRole('button', { name: 'Save Active to Profile' }));
    expect(console.error).toHaveBeenCalledWith(
      'Failed to save persona preference:',
      new Error('offline'),
    );
    expect(view.queryByRole('button', { name: 'Saved!' })).toBeNull();
  });
});

describe('Design', () => {
  const swatch = (name: string) => screen.getByRole('radio', { name });
  const designPosts = () =>
    relay.mock.calls.filter(([url, init]) => url.endsWith('/design') && init?.method === 'POST');

  it('rings a swatch only when accent and gradient are both its style', async () => {
    localStorage.setItem('design_accent', 'rainbow');
    localStorage.setItem('design_gradient', 'bw');
    renderPage();
    await openSection('Design');
    expect(swatch('Black & White')).toHaveAttribute('aria-checked', 'false');
    expect(swatch('Rainbow')).toHaveAttribute('aria-checked', 'false');
    // A change from another window shows here too.
    await act(async () => root.setAttribute('data-gradient', 'rainbow'));
    expect(swatch('Rainbow')).toHaveAttribute('aria-checked', 'true');
  });

  it('a swatch sets accent and gradient everywhere and posts one settled record to the relay', async () => {
    relayUp = true;
    renderPage();
    await openSection('Design');
    await user().click(swatch('Rainbow'));
    await user().click(screen.getByRole('radio', { name: 'dark' }));
    expect(root.getAttribute('data-accent')).toBe('rainbow');
    expect(root.getAttribute('data-gradient')).toBe('rainbow');
    expect(root.classList.contains('dark')).toBe(true);
    expect(localStorage.getItem('design_accent')).toBe('rainbow');
    expect(localStorage.getItem('theme')).toBe('dark');
    await act(() => vi.advanceTimersByTimeAsync(150));
    const record = { theme: 'dark', accent: 'rainbow', gradient: 'rainbow' };
    expect(designPosts().map(([url, init]) => [url, JSON.parse(String(init!.body))])).toEqual([
      ['http://127.0.0.1:8765/design', record],
      ['http://localhost:8765/design', record],
    ]);
    expect(swatch('Rainbow')).toHaveAttribute('aria-checked', 'true');

    await user().click(screen.getByRole('button', { name: 'Reset to defaults' }));
    expect([localStorage.getItem('theme'), root.getAttribute('data-accent')]).toEqual([
      'system',
      'bw',
    ]);
    expect(swatch('Black & White')).toHaveAttribute('aria-checked', 'true');
  });

  it('shows whether the relay answers, asking again every 5 s while shown', async () => {
    renderPage();
    const section = within(await openSection('Design'));
    await waitFor(() => expect(section.getByRole('status')).toHaveTextContent('Not connected'));
    relayUp = true;
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(section.getByRole('status')).toHaveTextContent('Connected to app');
    const pings = () => relay.mock.calls.filter(([url]) => url.endsWith('/design/ping')).length;
    const asked = pings();
    await openSection('Profile');
    await act(() => vi.advanceTimersByTimeAsync(15000));
    expect(pings()).toBe(asked);
  });
});

describe('Manage Data', () => {
  it('counts the stored conversations and clears only that list', async () => {
    const conversation = (id: string) => ({
      id,
      title: id,
      messages: [],
      createdAt: 1,
      updatedAt: 1,
    });
    localStorage.setItem('chat_history', JSON.stringify([conversation('a'), conversation('b')]));
    localStorage.setItem('settings', JSON.stringify(loadSettingsFromStorage()));
    renderPage();
    const section = within(await openSection('Manage Data'));
    expect(section.getByText(/Conversations stored locally:/)).toHaveTextContent(
      'Conversations stored locally: 2',
    );
    await user().click(section.getByRole('button', { name: 'Clear chat history' }));
    expect(section.getByText(/Conversations stored locally:/)).toHaveTextContent(
      'Conversations stored locally: 0',
    );
    expect(localStorage.getItem('chat_history')).toBeNull();
    expect(localStorage.getItem('settings')).not.toBeNull();
    expect(invoke).not.toHaveBeenCalledWith('wipe_uploaded_files', expect.anything());
  });
});

describe('Integrations', () => {
  it('lists the cards after loading; a connected Google Suite offers Disconnect, with "…" while busy', async () => {
    let answerStatus: (connected: boolean) => void = () => {};
    answers.is_google_connected = () => new Promise((resolve) => (answerStatus = resolve));
    let finish: () => void = () => {};
    answers.disconnect_google_suite = () => new Promise<void>((resolve) => (finish = resolve));
    renderPage();
    await user().click(within(sidebar()).getByRole('button', { name: 'Integrations' }));
    const section = within(screen.getByRole('region', { name: 'Integrations' }));
    expect(section.getByRole('status')).toHaveTextContent('Loading…');
    await act(async () => answerStatus(true));
    const google = (await section.findByText('Google Suite')).closest('li')!;
    expect(section.getAllByRole('listitem')).toHaveLength(12);
    await user().click(within(google).getByRole('button', { name: 'Disconnect' }));
    expect(within(google).getByRole('button', { name: 'Disconnecting…' })).toBeDisabled();
    await act(async () => finish());
    expect(within(google).getByText('Disconnected successfully')).toBeInTheDocument();
    expect(within(google).getByRole('button', { name: 'Connect' })).toBeEnabled();
  });
});
