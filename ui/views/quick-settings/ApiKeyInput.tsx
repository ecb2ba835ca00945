import { KeyRound, Trash2 } from 'lucide-react';
import type { KeyboardEvent } from 'react';

export interface KeyFieldProps {
  value: string;
  onChange: (text: string) => void;
  onSubmit: () => void;
  onDelete: () => void;
  onKeyPress: (event: KeyboardEvent<HTMLInputElement>) => void;
  isSubmitted: boolean;
  disabled?: boolean;
}

interface KeyFieldLayout extends KeyFieldProps {
  label: string;
  placeholder: string;
  submitTitle: string;
  removeTitle: string;
}

/** A password field with one square button: submit the key, or remove it once submitted. */
export function KeyField({
  label,
  placeholder,
  submitTitle,
  removeTitle,
  value,
  onChange,
  onSubmit,
  onDelete,
  onKeyPress,
  isSubmitted,
  disabled = false,
}: KeyFieldLayout) {
  return (
    <div className="key-field">
      <input
        type="password"
        className="text-input"
        aria-label={label}
        placeholder={placeholder}
        value={value}
        disabled={isSubmitted || disabled}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={onKeyPress}
        autoComplete="off"
        spellCheck={false}
      />
      {isSubmitted ? (
        <button
          type="button"
          className="icon-button icon-button--solid icon-button--danger"
          title={removeTitle}
          aria-label={removeTitle}
          onClick={onDelete}
        >
          <Trash2 size={15} aria-hidden />
        </button>
      ) : (
        <button
          type="button"
          className="icon-button icon-button--solid"
          title={submitTitle}
          aria-label={submitTitle}
          disabled={!value.trim()}
          onClick={onSubmit}
        >
          <KeyRound size={15} aria-hidden />
        </button>
      )}
    </div>
  );
}

/** The chosen provider's API key. */
export function ApiKeyInput({ providerName, ...field }: KeyFieldProps & { providerName: string }) {
  return (
    <section className="settings-block">
      <h3 className="settings-block__title">API Key</h3>
      <p className="settings-block__text">
        Enter your <span className="medium">{providerName}</span> API key to authenticate and access
        AI models. Your key is stored locally and never shared.
      </p>
      <KeyField
        label="API Key"
        placeholder="**********"
        submitTitle="Submit API Key"
        removeTitle="Remove API Key"
        {...field}
      />
    </section>
  );
}

/** The separate OpenAI key that voice input needs while another provider is chosen. */
export function SpeechKeyInput(field: KeyFieldProps) {
  return (
    <section className="settings-block">
      <h3 className="settings-block__title">Speech-to-Text (OpenAI Whisper)</h3>
      <p className="settings-block__text">
        Enter your <strong>OpenAI</strong> API key to enable speech-to-text functionality using
        Whisper. This is required for voice input when using non-OpenAI providers. Your key is
        stored locally and never shared.
      </p>
      <KeyField
        label="OpenAI API Key"
        placeholder="sk-..."
        submitTitle="Submit OpenAI API Key"
        removeTitle="Remove OpenAI API Key"
        {...field}
      />
    </section>
  );
}
