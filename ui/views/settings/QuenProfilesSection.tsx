import { Plus } from 'lucide-react';
import { useEffect, useState } from 'react';

import {
  STORAGE_KEYS,
  activatePersona,
  addPersona,
  editPersona,
  findPersonaById,
  loadSettingsFromStorage,
  removePersona,
  type AppSettings,
} from '../../core/settings';
import { useSettingsAccount } from './account';
import { PersonaCard } from './PersonaCard';
import { PersonaForm } from './PersonaForm';
import { SaveToProfileButton } from './SaveToProfileButton';
import { SectionHeader } from './SectionHeader';

type Editing = { kind: 'none' } | { kind: 'create' } | { kind: 'edit'; id: string };

/**
 * The persona list. Each change is merged into the stored record at once, so
 * a change made meanwhile in another window (a provider, a key) is kept.
 */
export function QuenProfilesSection() {
  const [settings, setSettings] = useState<AppSettings>(loadSettingsFromStorage);
  const [editing, setEditing] = useState<Editing>({ kind: 'none' });
  const { isSignedIn } = useSettingsAccount();
  const close = () => setEditing({ kind: 'none' });

  // Another window's save (the overlay's persona choice, say) shows here too.
  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key === STORAGE_KEYS.SETTINGS) setSettings(loadSettingsFromStorage());
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, []);

  const create = (name: string, prompt: string) => {
    const next = addPersona(name, prompt);
    if (next) setSettings(next);
    close();
  };
  const save = (id: string, name: string, prompt: string) => {
    setSettings(editPersona(id, name, prompt));
    close();
  };

  return (
    <section className="settings-section" aria-label="Quen Profiles">
      <SectionHeader
        title="Quen Profiles"
        text="Manage different AI personas with unique behaviors and specialties."
        actions={
          <>
            {isSignedIn && (
              <SaveToProfileButton
                label="Save Active to Profile"
                failureLog="Failed to save persona preference:"
                choices={() =>
                  findPersonaById(settings.personas, settings.currentPersonaId)
                    ? { current_persona_id: settings.currentPersonaId }
                    : null
                }
              />
            )}
            <button
              type="button"
              className="button button--primary"
              onClick={() => setEditing({ kind: 'create' })}
              disabled={editing.kind === 'create'}
            >
              <Plus size={15} aria-hidden /> Create Persona
            </button>
          </>
        }
      />
      {editing.kind === 'create' && (
        <div className="persona-card persona-card--form" aria-label="New persona" role="group">
          <PersonaForm submitLabel="Create" onSubmit={create} onCancel={close} />
        </div>
      )}
      <ul className="persona-list">
        {settings.personas.map((persona) =>
          editing.kind === 'edit' && editing.id === persona.id ? (
            <li
              key={persona.id}
              className="persona-card persona-card--form"
              data-persona={persona.id}
            >
              <PersonaForm
                initialName={persona.name}
                initialPrompt={persona.prompt}
                submitLabel="Save"
                onSubmit={(name, prompt) => save(persona.id, name, prompt)}
                onCancel={close}
              />
            </li>
          ) : (
            <PersonaCard
              key={persona.id}
              persona={persona}
              isActive={persona.id === settings.currentPersonaId}
              onActivate={() => setSettings(activatePersona(persona.id))}
              onEdit={() => setEditing({ kind: 'edit', id: persona.id })}
              onDelete={() => setSettings(removePersona(persona.id))}
            />
          ),
        )}
      </ul>
    </section>
  );
}
