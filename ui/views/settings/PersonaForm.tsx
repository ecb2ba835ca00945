import { useId, useState } from 'react';

interface PersonaFormProps {
  initialName?: string;
  initialPrompt?: string;
  submitLabel: string;
  onSubmit: (name: string, prompt: string) => void;
  onCancel: () => void;
}

/** Name and prompt of a persona; submitting needs both to hold more than blanks. */
export function PersonaForm({
  initialName = '',
  initialPrompt = '',
  submitLabel,
  onSubmit,
  onCancel,
}: PersonaFormProps) {
  const [name, setName] = useState(initialName);
  const [prompt, setPrompt] = useState(initialPrompt);
  const id = useId();
  const ready = name.trim() !== '' && prompt.trim() !== '';

  return (
    <form
      className="persona-form"
      onSubmit={(event) => {
        event.preventDefault();
        if (ready) onSubmit(name, prompt);
      }}
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.stopPropagation();
          onCancel();
        }
      }}
    >
      <label className="field" htmlFor={`${id}-name`}>
        <span className="field__label">Name</span>
        <input
          id={`${id}-name`}
          className="text-input"
          placeholder="e.g., Creative Writer"
          value={name}
          onChange={(event) => setName(event.target.value)}
          autoFocus
        />
      </label>
      <label className="field" htmlFor={`${id}-prompt`}>
        <span className="field__label">Prompt</span>
        <textarea
          id={`${id}-prompt`}
          className="text-input text-area"
          placeholder="Describe the persona's role, expertise, and behavior..."
          rows={6}
          value={prompt}
          onChange={(event) => setPrompt(event.target.value)}
        />
      </label>
      <div className="persona-form__buttons">
        <button type="button" className="button" onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className="button button--primary" disabled={!ready}>
          {submitLabel}
        </button>
      </div>
    </form>
  );
}
