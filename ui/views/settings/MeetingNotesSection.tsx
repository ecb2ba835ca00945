import { NotebookPen, Plus, Trash2 } from 'lucide-react';
import { useEffect, useId, useState } from 'react';

import { defaultNotesFolder } from '../../core/commands';
import {
  allTemplates,
  chosenTemplate,
  RETENTION_CHOICES,
  retentionOf,
  type NotesTemplate,
  type Retention,
} from '../../core/notes';
import {
  loadSettingsFromStorage,
  saveSettingsToStorage,
  STORAGE_KEYS,
  type AppSettings,
} from '../../core/settings';
import { SectionHeader } from './SectionHeader';

/** Merges `change` into the stored record at once, keeping another window's changes. */
function store(change: Partial<AppSettings>): AppSettings {
  const next = { ...loadSettingsFromStorage(), ...change };
  saveSettingsToStorage(next);
  return next;
}

type Editing = { id: string | null; name: string; body: string } | null;

/** Meeting notes: the template they are written with, the user's own, how long transcripts stay, where notes go. */
export function MeetingNotesSection() {
  const [settings, setSettings] = useState<AppSettings>(loadSettingsFromStorage);
  const [editing, setEditing] = useState<Editing>(null);
  const [confirmForever, setConfirmForever] = useState(false);
  const [defaultFolder, setDefaultFolder] = useState('');
  const id = useId();

  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key === STORAGE_KEYS.SETTINGS) setSettings(loadSettingsFromStorage());
    };
    window.addEventListener('storage', onStorage);
    defaultNotesFolder().then(setDefaultFolder, (error: unknown) =>
      console.warn('[Settings] No default notes folder from the host:', error),
    );
    return () => window.removeEventListener('storage', onStorage);
  }, []);

  const templates = allTemplates(settings);
  const chosen = chosenTemplate(settings);
  const own = settings.meetingNotesTemplates ?? [];
  const retention = retentionOf(settings);

  const choose = (templateId: string) => setSettings(store({ meetingNotesTemplate: templateId }));
  const saveTemplate = () => {
    if (!editing || !editing.name.trim() || !editing.body.trim()) return;
    const template = {
      id: editing.id ?? `template-${Date.now()}`,
      name: editing.name.trim(),
      body: editing.body.trim(),
    };
    const list = editing.id
      ? own.map((t) => (t.id === editing.id ? template : t))
      : [...own, template];
    setSettings(store({ meetingNotesTemplates: list, meetingNotesTemplate: template.id }));
    setEditing(null);
  };
  const removeTemplate = (template: NotesTemplate) =>
    setSettings(
      store({
        meetingNotesTemplates: own.filter((t) => t.id !== template.id),
        ...(chosen.id === template.id ? { meetingNotesTemplate: undefined } : {}),
      }),
    );
  const chooseRetention = (value: Retention) => {
    // Keeping every transcript is never chosen by a slip: it asks first.
    if (value === 'forever') setConfirmForever(true);
    else {
      setConfirmForever(false);
      setSettings(store({ meetingRetention: value }));
    }
  };

  return (
    <section className="settings-section" aria-label="Meeting Notes">
      <SectionHeader
        title="Meeting Notes"
        text="How notes are written after a meeting, how long transcripts are kept and where notes are exported."
        actions={
          <button
            type="button"
            className="button button--primary"
            onClick={() => setEditing({ id: null, name: '', body: chosen.body })}
          >
            <Plus size={15} aria-hidden /> New Template
          </button>
        }
      />
      <div className="meeting-notes-settings">
        <fieldset className="meeting-notes-settings__templates">
          <legend className="field__label">Template</legend>
          {templates.map((template) => (
            <div key={template.id} className="section-card meeting-template">
              <label className="meeting-template__choice">
                <input
                  type="radio"
                  name={`${id}-template`}
                  checked={template.id === chosen.id}
                  onChange={() => choose(template.id)}
                />
                <NotebookPen size={15} aria-hidden />
                <strong>{template.name}</strong>
                <span className="meeting-template__sections">
                  {template.body
                    .split('\n')
                    .filter((line) => line.startsWith('#'))
                    .map((line) => line.replace(/^#+\s*/, ''))
                    .join(' · ')}
                </span>
              </label>
              {!template.builtIn && (
                <span className="meeting-template__buttons">
                  <button
                    type="button"
                    className="button button--compact"
                    onClick={() => setEditing({ ...template })}
                  >
                    Edit
                  </button>
                  <button
                    type="button"
                    className="button button--compact"
                    aria-label={`Delete ${template.name}`}
                    onClick={() => removeTemplate(template)}
                  >
                    <Trash2 size={14} aria-hidden />
                  </button>
                </span>
              )}
            </div>
          ))}
        </fieldset>
        {editing && (
          <form
            className="persona-form"
            aria-label={editing.id ? 'Edit template' : 'New template'}
            onSubmit={(event) => {
              event.preventDefault();
              saveTemplate();
            }}
          >
            <label className="field" htmlFor={`${id}-name`}>
              <span className="field__label">Name</span>
              <input
                id={`${id}-name`}
                className="text-input"
                value={editing.name}
                placeholder="Standup"
                onChange={(event) => setEditing({ ...editing, name: event.currentTarget.value })}
              />
            </label>
            <label className="field" htmlFor={`${id}-body`}>
              <span className="field__label">
                Sections as Markdown headings, each with what goes under it ({'{{title}}'} and{' '}
                {'{{date}}'} are the meeting&apos;s)
              </span>
              <textarea
                id={`${id}-body`}
                className="text-input text-area"
                rows={10}
                value={editing.body}
                onChange={(event) => setEditing({ ...editing, body: event.currentTarget.value })}
              />
            </label>
            <div className="persona-form__buttons">
              <button type="button" className="button" onClick={() => setEditing(null)}>
                Cancel
              </button>
              <button
                type="submit"
                className="button button--primary"
                disabled={!editing.name.trim() || !editing.body.trim()}
              >
                Save Template
              </button>
            </div>
          </form>
        )}
        <label className="field" htmlFor={`${id}-retention`}>
          <span className="field__label">Transcripts</span>
          <select
            id={`${id}-retention`}
            className="text-input"
            value={confirmForever ? 'forever' : retention}
            onChange={(event) => chooseRetention(event.currentTarget.value as Retention)}
          >
            {RETENTION_CHOICES.map((choice) => (
              <option key={choice.value} value={choice.value}>
                {choice.label}
              </option>
            ))}
          </select>
        </label>
        {confirmForever && (
          <div className="section-card" role="group" aria-label="Keep transcripts forever">
            <p className="section-card__line">
              Every meeting&apos;s words will stay on this computer until you delete them. Keep
              transcripts forever?
            </p>
            <button type="button" className="button" onClick={() => setConfirmForever(false)}>
              Cancel
            </button>
            <button
              type="button"
              className="button button--primary"
              onClick={() => {
                setConfirmForever(false);
                setSettings(store({ meetingRetention: 'forever' }));
              }}
            >
              Keep forever
            </button>
          </div>
        )}
        <label className="field" htmlFor={`${id}-folder`}>
          <span className="field__label">Export folder</span>
          <input
            id={`${id}-folder`}
            className="text-input"
            placeholder={defaultFolder || '~/Documents/Quenvar'}
            defaultValue={settings.meetingNotesFolder ?? ''}
            key={settings.meetingNotesFolder ?? ''}
            onBlur={(event) =>
              setSettings(
                store({ meetingNotesFolder: event.currentTarget.value.trim() || undefined }),
              )
            }
          />
        </label>
      </div>
    </section>
  );
}
