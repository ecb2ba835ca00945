// @vitest-environment jsdom
import { DEFAULT_SYSTEM_PROMPT, defaultSettings } from './defaults';
import { activatePersona } from './edits';
import { getSettings, loadSettingsFromStorage, saveSettingsToStorage } from './store';

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

const persona = { id: 'x', name: 'X', prompt: 'Be kind.', summary: 's', isDefault: false };

const stored = () => JSON.parse(localStorage.getItem('settings') ?? 'null');

describe('loadSettingsFromStorage', () => {
  it('starts fresh storage with six personas, "Legacy Custom" active, and saves them', () => {
    const settings = loadSettingsFromStorage();
    expect(settings.personas).toHaveLength(6);
    expect(settings.currentPersonaId).toBe('migrated-custom');
    expect(settings.personas[0].prompt).toBe(DEFAULT_SYSTEM_PROMPT);
    const { isLoadingModels, ...record } = settings;
    expect(isLoadingModels).toBe(false);
    expect(stored()).toEqual({ ...record, systemPrompt: DEFAULT_SYSTEM_PROMPT });
    expect(Object.keys(stored())).toEqual(
      Object.keys(defaultSettings).filter((key) => key !== 'isLoadingModels'),
    );
  });

  // An older version stored the flag, and one that quit during a listing
  // left it set: the model field stayed locked after every restart.
  it.each([
    ['with personas', { personas: [persona], currentPersonaId: 'x' }],
    ['to migrate', {}],
  ])('ignores a stored "loading models" flag in a record %s; saving drops it', (_name, extra) => {
    const old = { selectedProvider: 'openai', apiKey: 'sk', isApiKeySubmitted: true };
    localStorage.setItem('settings', JSON.stringify({ ...old, isLoadingModels: true, ...extra }));
    expect(loadSettingsFromStorage()).toMatchObject({ ...old, isLoadingModels: false });
    saveSettingsToStorage(loadSettingsFromStorage());
    expect(stored()).toMatchObject(old);
    expect(stored()).not.toHaveProperty('isLoadingModels');
  });

  it.each([
    ['empty persona list, blank prompt', { personas: [], systemPrompt: '  ' }, 5, 'assistant'],
    ['no persona list, short prompt', { systemPrompt: 'Be brief.' }, 6, 'migrated-custom'],
  ])('migrates a record with %s', (_name, record, count, active) => {
    localStorage.setItem('settings', JSON.stringify({ apiKey: 'k', ...record }));
    const settings = loadSettingsFromStorage();
    expect(settings.personas).toHaveLength(count);
    expect(settings.currentPersonaId).toBe(active);
    expect(settings.apiKey).toBe('k');
    expect(stored().currentPersonaId).toBe(active);
    expect(stored().systemPrompt).toBe(settings.personas.find((p) => p.id === active)?.prompt);
  });

  it('returns a record with personas as stored, laid over the defaults, without writing', () => {
    const record = {
      personas: [{ id: 'x', name: 'X', prompt: 'p', summary: 's', isDefault: false }],
    };
    localStorage.setItem('settings', JSON.stringify(record));
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    const settings = loadSettingsFromStorage();
    expect(settings.personas).toEqual(record.personas);
    expect(settings.selectedProvider).toBe('');
    expect(settings.systemPrompt).toBe(DEFAULT_SYSTEM_PROMPT);
    expect(setItem).not.toHaveBeenCalled();
  });

  it('keeps unreadable settings under a backup key before replacing them', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(Date, 'now').mockReturnValue(1741064767089);
    localStorage.setItem('settings', '{not json');
    expect(getSettings()).toBeNull();

    const settings = loadSettingsFromStorage();
    expect(settings.personas).toHaveLength(6);
    expect(error.mock.calls[0][0]).toBe('Failed to load settings from localStorage:');
    expect(localStorage.getItem('settings_backup_1741064767089')).toBe('{not json');
    expect(stored().currentPersonaId).toBe('migrated-custom');
  });
});

describe('malformed personas', () => {
  it('are dropped or repaired on load, and the original is kept when the record is saved', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(Date, 'now').mockReturnValue(1741064767089);
    const raw = JSON.stringify({
      personas: [
        null,
        3,
        { name: 'no id' },
        { id: 'bare', prompt: 'You help with taxes.' },
        persona,
      ],
      currentPersonaId: 'x',
    });
    localStorage.setItem('settings', raw);
    expect(loadSettingsFromStorage().personas).toEqual([
      {
        id: 'bare',
        name: 'Unnamed Persona',
        prompt: 'You help with taxes.',
        summary: 'You help with taxes.',
        isDefault: false,
      },
      persona,
    ]);

    expect(() => activatePersona('bare')).not.toThrow();
    expect(stored().systemPrompt).toBe('You help with taxes.');
    expect(stored().personas).toHaveLength(2);
    expect(localStorage.getItem('settings_backup_1741064767089')).toBe(raw);
  });

  it('do not stop a save of a record that holds them', () => {
    const settings = { ...defaultSettings, personas: [null, persona], currentPersonaId: 'x' };
    expect(() => saveSettingsToStorage(settings as never)).not.toThrow();
    expect(stored().systemPrompt).toBe('Be kind.');
  });

  it('are replaced by the migration when none is usable', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    localStorage.setItem('settings', JSON.stringify({ personas: [null], systemPrompt: '' }));
    expect(loadSettingsFromStorage()).toMatchObject({ currentPersonaId: 'assistant' });
    expect(stored().personas).toHaveLength(5);
  });
});

describe('saveSettingsToStorage', () => {
  it('copies the active persona prompt into systemPrompt, or leaves it for an unknown id', () => {
    const settings = loadSettingsFromStorage();
    settings.currentPersonaId = 'friend';
    saveSettingsToStorage(settings);
    expect(settings.systemPrompt).toMatch(/^You are a supportive/);
    expect(getSettings()?.systemPrompt).toBe(settings.systemPrompt);

    settings.currentPersonaId = 'gone';
    saveSettingsToStorage(settings);
    expect(getSettings()?.systemPrompt).toMatch(/^You are a supportive/);
  });

  it('logs a failed write and goes on', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError');
    });
    expect(() => saveSettingsToStorage({ ...defaultSettings })).not.toThrow();
    expect(error.mock.calls[0][0]).toBe('Failed to save settings to localStorage:');
  });
});
