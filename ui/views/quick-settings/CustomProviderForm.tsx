import { useEffect, useRef, useState } from 'react';

import {
  CUSTOM_AUTH_TYPES,
  customProviderKey,
  customProviderRecord,
  draftProblem,
  listCustomModels,
  type AuthType,
  type CustomProviderDraft,
  type ProviderConfig,
} from '../../core/settings';
import { Spinner } from '../ui/Spinner';

const AUTH_LABELS: Record<string, string> = {
  bearer: 'Bearer token (Authorization header)',
  'x-api-key': 'x-api-key header',
  'custom-header': 'Header of its own',
  query: 'Query parameter',
};

type TestState =
  | { kind: 'idle' }
  | { kind: 'testing' }
  | { kind: 'listed'; models: string[] }
  | { kind: 'failed'; message: string };

interface FormProps {
  /** The provider being edited; undefined for a new one. */
  editing?: ProviderConfig;
  initial: CustomProviderDraft;
  /** Rejects with a text to show when the provider could not be saved. */
  onSave: (draft: CustomProviderDraft) => Promise<void>;
  onCancel: () => void;
}

const listedText = (models: string[]) =>
  models.length === 0
    ? 'The server answered, but lists no models. You can still type a model name.'
    : `Found ${models.length} model${models.length === 1 ? '' : 's'}: ${models.slice(0, 8).join(', ')}${models.length > 8 ? ', …' : ''}`;

/** Adding or editing one OpenAI-compatible server: where it is, and how its optional key goes. */
export function CustomProviderForm({ editing, initial, onSave, onCancel }: FormProps) {
  const [draft, setDraft] = useState(initial);
  const [test, setTest] = useState<TestState>({ kind: 'idle' });
  const [saving, setSaving] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const testing = useRef<AbortController | null>(null);
  useEffect(() => () => testing.current?.abort(), []);

  const change = (fields: Partial<CustomProviderDraft>) => {
    setDraft((current) => ({ ...current, ...fields }));
    setProblem(null);
  };

  const runTest = async () => {
    const refused = draftProblem(draft);
    if (refused) return setProblem(refused);
    testing.current?.abort();
    const controller = new AbortController();
    testing.current = controller;
    setTest({ kind: 'testing' });
    try {
      const record = customProviderRecord(editing?.id ?? 'test', draft);
      // An edit that leaves the key empty keeps the saved one: test with it.
      const key = draft.apiKey.trim() || (editing ? await customProviderKey(editing.id) : '');
      const models = await listCustomModels(record, key, { signal: controller.signal });
      if (!controller.signal.aborted) setTest({ kind: 'listed', models });
    } catch (error) {
      if (controller.signal.aborted) return;
      setTest({ kind: 'failed', message: error instanceof Error ? error.message : String(error) });
    }
  };

  const save = async () => {
    const refused = draftProblem(draft);
    if (refused) return setProblem(refused);
    setSaving(true);
    try {
      await onSave(draft);
    } catch (error) {
      setProblem(error instanceof Error ? error.message : String(error));
      setSaving(false);
    }
  };

  const needsName = draft.authType === 'custom-header' || draft.authType === 'query';
  return (
    <form
      className="provider-form"
      aria-label={editing ? `Edit ${editing.name}` : 'Add a provider'}
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <label className="provider-form__field">
        <span>Name</span>
        <input
          className="text-input"
          value={draft.name}
          placeholder="My local model"
          onChange={(event) => change({ name: event.target.value })}
          autoComplete="off"
        />
      </label>
      <label className="provider-form__field">
        <span>Base address</span>
        <input
          className="text-input"
          value={draft.baseUrl}
          placeholder="http://localhost:11434/v1"
          onChange={(event) => change({ baseUrl: event.target.value })}
          autoComplete="off"
          spellCheck={false}
        />
      </label>
      <label className="provider-form__field">
        <span>API key (optional)</span>
        <input
          type="password"
          className="text-input"
          value={draft.apiKey}
          placeholder={
            editing ? 'Leave empty to keep the saved key' : 'Not needed for most local servers'
          }
          onChange={(event) => change({ apiKey: event.target.value })}
          autoComplete="off"
          spellCheck={false}
        />
      </label>
      <label className="provider-form__field">
        <span>Auth type</span>
        <select
          className="text-input provider-form__select"
          value={draft.authType}
          onChange={(event) => change({ authType: event.target.value as AuthType })}
        >
          {CUSTOM_AUTH_TYPES.map((type) => (
            <option key={type} value={type}>
              {AUTH_LABELS[type]}
            </option>
          ))}
        </select>
      </label>
      {needsName && (
        <label className="provider-form__field">
          <span>{draft.authType === 'query' ? 'Parameter name' : 'Header name'}</span>
          <input
            className="text-input"
            value={draft.authName}
            placeholder={draft.authType === 'query' ? 'api_key' : 'X-Gateway-Key'}
            onChange={(event) => change({ authName: event.target.value })}
            autoComplete="off"
            spellCheck={false}
          />
        </label>
      )}
      {problem && (
        <p className="error-note" role="alert">
          {problem}
        </p>
      )}
      {test.kind === 'testing' && (
        <p className="settings-block__hint" role="status">
          <Spinner size={12} /> Asking the server for its models…
        </p>
      )}
      {test.kind === 'listed' && (
        <p className="settings-block__hint provider-form__found" role="status">
          {listedText(test.models)}
        </p>
      )}
      {test.kind === 'failed' && (
        <p className="error-note" role="alert">
          {test.message}
        </p>
      )}
      <div className="provider-form__buttons">
        <button
          type="button"
          className="button button--small"
          onClick={() => void runTest()}
          disabled={test.kind === 'testing'}
        >
          Test
        </button>
        <button type="button" className="button button--small" onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className="button button--small button--primary" disabled={saving}>
          Save
        </button>
      </div>
    </form>
  );
}
