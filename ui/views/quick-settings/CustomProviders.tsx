import { Pencil, Plus, Server, Trash2 } from 'lucide-react';
import { useState } from 'react';

import {
  draftOf,
  emptyDraft,
  type CustomProviderDraft,
  type ProviderConfig,
} from '../../core/settings';
import { CustomProviderForm } from './CustomProviderForm';

interface CustomProvidersProps {
  providers: ProviderConfig[];
  /** Saves a new provider (no `id`) or an edited one; rejects with a text to show. */
  onSave: (draft: CustomProviderDraft, id?: string) => Promise<void>;
  onRemove: (id: string) => void;
}

type Editing = { kind: 'none' } | { kind: 'new' } | { kind: 'edit'; provider: ProviderConfig };

/** The user's own OpenAI-compatible servers: listed, added, edited and removed. */
export function CustomProviders({ providers, onSave, onRemove }: CustomProvidersProps) {
  const [editing, setEditing] = useState<Editing>({ kind: 'none' });
  const close = () => setEditing({ kind: 'none' });
  const save = (id?: string) => async (draft: CustomProviderDraft) => {
    await onSave(draft, id);
    close();
  };

  return (
    <section className="settings-block" aria-label="Your own providers">
      <h3 className="settings-block__title">Your own providers</h3>
      <p className="settings-block__text">
        Any OpenAI-compatible server: a local model (llama.cpp, Ollama, vLLM, LM Studio) or your
        company&apos;s gateway. A key is only needed when the server asks for one.
      </p>
      {providers.map((provider) =>
        editing.kind === 'edit' && editing.provider.id === provider.id ? (
          <CustomProviderForm
            key={provider.id}
            editing={provider}
            initial={draftOf(provider)}
            onSave={save(provider.id)}
            onCancel={close}
          />
        ) : (
          <div key={provider.id} className="settings-row provider-row">
            <Server size={14} aria-hidden />
            <div className="settings-row__text">
              <span className="settings-row__title">{provider.name}</span>
              <span className="settings-row__detail">{provider.baseUrl}</span>
            </div>
            <button
              type="button"
              className="icon-button"
              title={`Edit ${provider.name}`}
              aria-label={`Edit ${provider.name}`}
              onClick={() => setEditing({ kind: 'edit', provider })}
            >
              <Pencil size={14} aria-hidden />
            </button>
            <button
              type="button"
              className="icon-button icon-button--danger"
              title={`Remove ${provider.name}`}
              aria-label={`Remove ${provider.name}`}
              onClick={() => onRemove(provider.id)}
            >
              <Trash2 size={14} aria-hidden />
            </button>
          </div>
        ),
      )}
      {editing.kind === 'new' ? (
        <CustomProviderForm initial={emptyDraft()} onSave={save()} onCancel={close} />
      ) : (
        <button
          type="button"
          className="button button--small provider-add"
          onClick={() => setEditing({ kind: 'new' })}
        >
          <Plus size={13} aria-hidden />
          Add a provider
        </button>
      )}
    </section>
  );
}
