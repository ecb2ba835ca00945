import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createRef, useState } from 'react';
import type { Mock } from 'vitest';

import { installFakeHost, removeFakeHost, type InvokeFn } from '../../core/hostTesting';
import { forgetPageSettings } from '../../core/runtimeSettings';
import { forgetKeyStorage } from '../../core/secrets/storageNotice';
import { fakeKeyring, type FakeKeyring } from '../../core/secrets/testing';
import { forgetHeldKeys } from '../../core/settings/heldKeys';
import { forgetStoredKeysState } from '../../core/settings/storedKeys';
import { fakeModelsServer, type ModelsReply } from '../../core/settings/testing';
import { SECTION_REQUEST_KEY } from '../settings/sectionRequest';
import { ThemeProvider } from '../theme/ThemeProvider';
import { Settings } from './Settings';

// The quick settings panel against a fake host whose run-time settings point
// the OpenAI base at a fake models server on loopback.

let reply: ModelsReply;
let server: Awaited<ReturnType<typeof fakeModelsServer>>;
let invoke: Mock<InvokeFn>;
let runtime: Record<string, unknown> | null;
let keyring: FakeKeyring;

beforeAll(async () => {
  server = await fakeModelsServer(() => reply);
});
afterAll(() => server.close());

beforeEach(() => {
  localStorage.clear();
  server.requests.length = 0;
  reply = { body: { data: [{ id: 'gpt-5' }, { id: 'gpt-4o' }, { id: 'o3' }] } };
  runtime = {
    apiBases: { openai: server.url, anthropic: null, xai: null, gemini: null },
    productSiteUrl: null,
    sourceUrl: null,
  };
  // Radix Select measures and captures the pointer; jsdom has neither.
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => {};
  Element.prototype.scrollIntoView ??= () => {};
  for (const method of ['log', 'warn', 'error'] as const)
    vi.spyOn(console, method).mockImplementation(() => {});
  const answers: Record<string, () => unknown> = {
    get_runtime_settings: () => runtime,
    get_app_version: () => '0.2.0',
    list_uploaded_files: () => [],
    is_google_connected: () => false,
  };
  keyring = fakeKeyring();
  invoke = vi.fn<InvokeFn>(
    async (command, args) => keyring.answer(command, args) ?? answers[command]?.() ?? null,
  );
  installFakeHost(invoke);
});
afterEach(() => {
  removeFakeHost();
  forgetHeldKeys();
  forgetStoredKeysState();
  forgetKeyStorage();
  forgetPageSettings();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const stored = () => JSON.parse(localStorage.getItem('settings')!);

function Harness({ onOpenIntegrations }: { onOpenIntegrations: () => void }) {
  const [open, setOpen] = useState(false);
  const anchor = createRef<HTMLDivElement>();
  return (
    <ThemeProvider>
      <div ref={anchor}>
        <Settings
          anchor={anchor}
          open={open}
          onOpenChange={setOpen}
          onOpenIntegrations={onOpenIntegrations}
        />
      </div>
    </ThemeProvider>
  );
}

async function openPanel() {
  const user = userEvent.setup();
  const onOpenIntegrations = vi.fn();
  render(<Harness onOpenIntegrations={onOpenIntegrations} />);
  await user.click(screen.getByRole('button', { name: 'Open Settings' }));
  const panel = await screen.findByRole('dialog', { name: 'AI Configuration' });
  return { user, panel, onOpenIntegrations };
}

async function chooseProvider(user: ReturnType<typeof userEvent.setup>, name: string) {
  await user.click(screen.getByRole('combobox', { name: 'AI Provider' }));
  await user.click(await screen.findByRole('option', { name }));
}

const keyField = () => screen.getByLabelText('API Key', { selector: 'input' });

// Each case walks through several controls; jsdom is slow at Radix's drop-downs.
describe('the quick settings panel', { timeout: 20_000 }, () => {
  it('from a fresh start: OpenAI, a key with Enter, the sorted listing, a picked model', async () => {
    const { user } = await openPanel();
    expect(screen.getByRole('combobox', { name: 'AI Provider' })).toHaveTextContent(
      'Choose your AI provider',
    );
    expect(screen.getByLabelText('AI Model')).toBeDisabled();
    await chooseProvider(user, 'OpenAI');
    expect(screen.queryByText('Speech-to-Text (OpenAI Whisper)')).not.toBeInTheDocument();

    await user.type(keyField(), 'sk-test{Enter}');
    const models = await screen.findByRole('combobox', { name: 'AI Model' });
    expect(server.requests[0]).toMatchObject({
      url: '/v1/models',
      headers: { authorization: 'Bearer sk-test' },
    });
    expect(keyField()).toBeDisabled();
    expect(screen.getByTitle('Remove API Key')).toBeInTheDocument();
    expect(models).toHaveTextContent('Select your preferred model');

    await user.click(models);
    const options = await screen.findAllByRole('option');
    expect(options.map((option) => option.textContent)).toEqual(['gpt-4o', 'gpt-5', 'o3']);
    await user.click(screen.getByRole('option', { name: 'gpt-5' }));
    expect(models).toHaveTextContent('gpt-5');
    expect(stored()).toMatchObject({
      selectedProvider: 'openai',
      apiKey: '',
      isApiKeySubmitted: true,
      selectedModel: 'gpt-5',
      availableModels: ['gpt-4o', 'gpt-5', 'o3'],
    });
    expect(keyring.values.get('api-key/openai')).toBe('sk-test');

    // Removing the key forgets the models, and the host forgets the key.
    await user.click(screen.getByTitle('Remove API Key'));
    expect(keyField()).toHaveValue('');
    expect(screen.getByLabelText('AI Model')).toBeDisabled();
    expect(stored()).toMatchObject({ selectedModel: '', availableModels: [] });
    await waitFor(() => expect(keyring.values.has('api-key/openai')).toBe(false));
  });

  it('shows a rejected listing with the manual-entry line, and the field stays usable', async () => {
    reply = { status: 401, body: { error: 'invalid key' } };
    const { user } = await openPanel();
    await chooseProvider(user, 'OpenAI');
    await user.type(keyField(), 'sk-bad{Enter}');
    expect(await screen.findByRole('alert')).toHaveTextContent(
      '⚠️ Failed to fetch models: 401 Unauthorized',
    );
    expect(
      screen.getByText('Unable to fetch models automatically. Please enter manually.'),
    ).toBeInTheDocument();
    const field = screen.getByLabelText('AI Model');
    await user.type(field, 'gpt-4o');
    expect(stored().customModel).toBe('gpt-4o');
  });

  it('after a restart in the middle of a listing, the model field is not left locked', async () => {
    localStorage.setItem(
      'settings',
      JSON.stringify({
        selectedProvider: 'openai',
        apiKey: 'sk-test',
        isApiKeySubmitted: true,
        isLoadingModels: true,
      }),
    );
    const { user } = await openPanel();
    expect(screen.queryByRole('status', { name: 'Loading models' })).not.toBeInTheDocument();
    const field = screen.getByLabelText('AI Model');
    expect(field).toBeEnabled();
    await user.type(field, 'gpt-4o');
    expect(stored().customModel).toBe('gpt-4o');
  });

  it('Claude: no listing, its placeholder, and the voice key field', async () => {
    const { user } = await openPanel();
    await chooseProvider(user, 'Claude (Anthropic)');
    expect(screen.getByText('Claude (Anthropic)', { selector: '.medium' })).toBeInTheDocument();
    await user.type(keyField(), 'sk-ant{Enter}');
    await waitFor(() => expect(stored().isApiKeySubmitted).toBe(true));
    expect(server.requests).toHaveLength(0);
    const field = screen.getByLabelText('AI Model');
    expect(field).toHaveAttribute('placeholder', 'claude-3-sonnet-20240229');
    expect(field).toBeEnabled();

    const voice = screen.getByLabelText('OpenAI API Key');
    await user.type(voice, 'sk-voice{Enter}');
    await waitFor(() => expect(stored().isOpenAiApiKeySubmitted).toBe(true));
    expect(stored().openAiApiKey).toBe('');
    expect(keyring.values.get('api-key/transcription')).toBe('sk-voice');
    expect(screen.getByTitle('Remove OpenAI API Key')).toBeInTheDocument();
  });

  it('lists custom providers under their heading, with their default model', async () => {
    localStorage.setItem(
      'custom_providers',
      JSON.stringify([
        { id: 'local', name: 'Local Llama', isCustom: true, defaultModel: 'llama3', models: null },
      ]),
    );
    const { user } = await openPanel();
    await user.click(screen.getByRole('combobox', { name: 'AI Provider' }));
    const listbox = await screen.findByRole('listbox');
    expect(within(listbox).getByText('Custom Providers')).toBeInTheDocument();
    expect(
      within(listbox)
        .getAllByRole('option')
        .map((option) => option.textContent),
    ).toEqual(['OpenAI', 'Claude (Anthropic)', 'Grok (xAI)', 'Gemini (Google)', 'Local Llama']);
    await user.click(within(listbox).getByRole('option', { name: 'Local Llama' }));
    const field = screen.getByLabelText('AI Model');
    expect(field).toHaveValue('llama3');
    expect(field).toHaveAttribute('placeholder', 'llama3');
  });

  it('the footer and links: Guest, sign-in window, version, and links only when configured', async () => {
    runtime = { ...runtime, productSiteUrl: 'https://quenvar.example', sourceUrl: null };
    const { user, panel, onOpenIntegrations } = await openPanel();
    expect(panel).toHaveTextContent('Welcome, Guest');
    expect(await within(panel).findByText('Version: 0.2.0')).toBeInTheDocument();
    expect(within(panel).queryByLabelText('Source code')).not.toBeInTheDocument();
    expect(panel).toHaveTextContent('💳 Your wallet, your choice! 🤝 All API costs are on you');
    expect(within(panel).getByText('Legacy Custom')).toBeInTheDocument();

    await user.click(within(panel).getByRole('button', { name: 'Quenvar' }));
    expect(invoke).toHaveBeenCalledWith('opener.open_url', { url: 'https://quenvar.example' });
    // No account provider here: nothing says accounts are set up.
    expect(within(panel).queryByRole('button', { name: 'Sign Up' })).toBeNull();
    expect(within(panel).queryByRole('button', { name: 'Sign In' })).toBeNull();

    await user.click(within(panel).getByRole('button', { name: 'Open Integrations' }));
    expect(onOpenIntegrations).toHaveBeenCalled();
    await waitFor(() =>
      expect(screen.queryByRole('dialog', { name: 'AI Configuration' })).not.toBeInTheDocument(),
    );
  });

  it.each([
    ['View Data', 'manage-data'],
    ['View Personal Information', 'profile'],
    ['Manage Personas', 'quen-profiles'],
  ])('"%s" opens the settings window at its own section (%s)', async (label, section) => {
    const { user, panel } = await openPanel();
    await user.click(within(panel).getByRole('button', { name: label }));
    await waitFor(() => expect(invoke).toHaveBeenCalledWith('open_settings_window', undefined));
    expect(JSON.parse(localStorage.getItem(SECTION_REQUEST_KEY)!)).toMatchObject({ section });
  });

  it('a settings window the host cannot open leaves no section request behind', async () => {
    const { user, panel } = await openPanel();
    invoke.mockImplementation(async (command) => {
      if (command === 'open_settings_window') throw new Error('no display');
      return null;
    });
    await user.click(within(panel).getByRole('button', { name: 'Manage Personas' }));
    await waitFor(() =>
      expect(console.error).toHaveBeenCalledWith(
        'Failed to open settings window:',
        expect.any(Error),
      ),
    );
    expect(localStorage.getItem(SECTION_REQUEST_KEY)).toBeNull();
  });

  it("the persona card follows another window's change, and the overlay's own while closed", async () => {
    const { user, panel } = await openPanel();
    const personaBlock = () => within(panel).getByText('Quen Persona').closest('section')!;
    expect(personaBlock()).toHaveTextContent('Legacy Custom');

    // The settings window activates a persona.
    localStorage.setItem('settings', JSON.stringify({ ...stored(), currentPersonaId: 'friend' }));
    act(() => {
      window.dispatchEvent(new StorageEvent('storage', { key: 'settings' }));
    });
    expect(personaBlock()).toHaveTextContent('Friend');

    // This window's own write (a profile copied at sign-in) fires no storage
    // event here: the panel reads the record again when it opens.
    await user.keyboard('{Escape}');
    await waitFor(() =>
      expect(screen.queryByRole('dialog', { name: 'AI Configuration' })).not.toBeInTheDocument(),
    );
    localStorage.setItem('settings', JSON.stringify({ ...stored(), currentPersonaId: 'analyst' }));
    await user.click(screen.getByRole('button', { name: 'Open Settings' }));
    const reopened = await screen.findByRole('dialog', { name: 'AI Configuration' });
    expect(within(reopened).getByText('Quen Persona').closest('section')).toHaveTextContent(
      'Research Analyst',
    );
  });
});

describe('the keys in the quick settings panel', { timeout: 20_000 }, () => {
  it('tells the user when keys left by an older version could not be moved to the keyring', async () => {
    keyring.failing.store = 'Failed to store secret: the keyring is locked';
    localStorage.setItem(
      'settings',
      JSON.stringify({ selectedProvider: 'claude', apiKey: 'sk-ant', isApiKeySubmitted: true }),
    );
    const { panel } = await openPanel();
    expect(await within(panel).findByRole('alert')).toHaveTextContent(
      /still in Quenvar's local storage.*the keyring is locked/,
    );
    expect(stored().apiKey).toBe('sk-ant');
    expect(keyField()).toHaveValue('sk-ant');
  });

  it('says why a key was not saved, and leaves it to submit again', async () => {
    keyring.failing.store = 'Failed to store secret: no keyring and no data folder';
    const { user, panel } = await openPanel();
    await chooseProvider(user, 'Claude (Anthropic)');
    await user.type(keyField(), 'sk-ant{Enter}');
    expect(await within(panel).findByRole('alert')).toHaveTextContent(
      'Your key could not be saved: Failed to store secret: no keyring and no data folder.',
    );
    expect(keyField()).toBeEnabled();
    expect(stored()).toMatchObject({ apiKey: '', isApiKeySubmitted: false });

    keyring.failing = {};
    await user.click(screen.getByTitle('Submit API Key'));
    await waitFor(() => expect(within(panel).queryByRole('alert')).not.toBeInTheDocument());
    expect(keyring.values.get('api-key/claude')).toBe('sk-ant');
  });

  it('says once that keys are in a private file when there is no keyring', async () => {
    keyring.backend = 'file';
    const { user, panel } = await openPanel();
    const notice = await within(panel).findByRole('note');
    expect(notice).toHaveTextContent(
      'Keys are stored in a private file because no keyring is available',
    );
    await user.click(within(notice).getByRole('button', { name: 'Dismiss' }));
    expect(within(panel).queryByRole('note')).not.toBeInTheDocument();

    // Dismissed for good: a later start does not show it again.
    forgetKeyStorage();
    await user.keyboard('{Escape}');
    await user.click(screen.getByRole('button', { name: 'Open Settings' }));
    const reopened = await screen.findByRole('dialog', { name: 'AI Configuration' });
    await waitFor(() => expect(invoke).toHaveBeenCalledWith('secret_storage', undefined));
    expect(within(reopened).queryByRole('note')).not.toBeInTheDocument();
  });

  it('shows no notice while the keyring keeps the keys', async () => {
    const { panel } = await openPanel();
    await waitFor(() => expect(invoke).toHaveBeenCalledWith('secret_storage', undefined));
    expect(within(panel).queryByRole('note')).not.toBeInTheDocument();
  });
});
