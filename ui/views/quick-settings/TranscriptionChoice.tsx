import type { ProviderConfig } from '../../core/settings';

interface TranscriptionChoiceProps {
  providers: ProviderConfig[];
  /** The custom provider that transcribes; '' for OpenAI's service. */
  value: string;
  model: string;
  onChange: (providerId: string) => void;
  onModelChange: (model: string) => void;
}

/** Where speech goes to be transcribed: OpenAI's service, or one of the user's own servers. */
export function TranscriptionChoice({
  providers,
  value,
  model,
  onChange,
  onModelChange,
}: TranscriptionChoiceProps) {
  const chosen = providers.some((provider) => provider.id === value) ? value : '';
  return (
    <section className="settings-block" aria-label="Speech-to-text server">
      <h3 className="settings-block__title">Speech-to-text server</h3>
      <p className="settings-block__text">
        Voice input and meeting transcription use OpenAI&apos;s Whisper, or a whisper server of your
        own that speaks OpenAI&apos;s transcription API.
      </p>
      <select
        className="text-input provider-form__select"
        aria-label="Speech-to-text server"
        value={chosen}
        onChange={(event) => onChange(event.target.value)}
      >
        <option value="">OpenAI (Whisper)</option>
        {providers.map((provider) => (
          <option key={provider.id} value={provider.id}>
            {provider.name}
          </option>
        ))}
      </select>
      {chosen && (
        <input
          className="text-input"
          aria-label="Transcription model"
          placeholder="whisper-1"
          value={model}
          onChange={(event) => onModelChange(event.target.value)}
          autoComplete="off"
          spellCheck={false}
        />
      )}
    </section>
  );
}
