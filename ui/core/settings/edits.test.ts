import { activatePersona, addPersona, editPersona, removePersona, updateSettings } from './edits';
import { getSettings, loadSettingsFromStorage } from './store';

beforeEach(() => localStorage.clear());

describe('settings edits', () => {
  it('keeps the changes of two windows that each loaded the record earlier', () => {
    const overlay = loadSettingsFromStorage();
    const settingsWindow = loadSettingsFromStorage();

    updateSettings({ selectedProvider: 'grok', apiKey: 'xai-key' });
    addPersona('Editor', 'You edit prose with care.');
    expect(overlay.selectedProvider).toBe('');
    expect(settingsWindow.personas).toHaveLength(6);

    updateSettings({ selectedModel: 'grok-4' });
    const stored = getSettings();
    expect(stored).toMatchObject({
      selectedProvider: 'grok',
      apiKey: 'xai-key',
      selectedModel: 'grok-4',
    });
    expect(stored?.personas?.at(-1)?.name).toBe('Editor');
  });

  it('activates a persona and copies its prompt', () => {
    const settings = activatePersona('analyst');
    expect(settings.systemPrompt).toMatch(/^You are a thorough research analyst/);
    expect(getSettings()?.currentPersonaId).toBe('analyst');
  });

  it('refuses a persona with a blank name or prompt', () => {
    expect(addPersona(' ', 'prompt')).toBeNull();
    expect(addPersona('name', '\n')).toBeNull();
    expect(loadSettingsFromStorage().personas).toHaveLength(6);
  });

  it('edits built-ins as typed', () => {
    editPersona('friend', ' Pal ', 'You are a cheerful pal who jokes a lot.');
    const friend = getSettings()?.personas?.find((p) => p.id === 'friend');
    expect(friend).toMatchObject({
      name: ' Pal ',
      summary: 'You are a cheerful pal who jokes a lot.',
    });
  });

  it('never deletes a built-in, and activates the first persona left when the active one goes', () => {
    expect(removePersona('professor').personas).toHaveLength(6);
    const settings = removePersona('migrated-custom');
    expect(settings.personas.map((p) => p.id)).toEqual([
      'professor',
      'cofounder',
      'friend',
      'assistant',
      'analyst',
    ]);
    expect(settings.currentPersonaId).toBe('professor');
    expect(getSettings()?.systemPrompt).toMatch(/^You are a knowledgeable university professor/);
  });
});
