import { Spinner } from '../ui/Spinner';

interface SubmitButtonProps {
  text: string;
  /** Shown with a spinner while the form's request runs. */
  busyText: string;
  busy: boolean;
  disabled?: boolean;
}

/** A sign-in or sign-up form's button, across the form; it waits while the request runs. */
export function SubmitButton({ text, busyText, busy, disabled = false }: SubmitButtonProps) {
  return (
    <button
      type="submit"
      className="button button--primary button--block"
      disabled={busy || disabled}
    >
      {busy ? (
        <>
          <Spinner size={14} /> {busyText}
        </>
      ) : (
        text
      )}
    </button>
  );
}

interface EditActionsProps {
  onSave: () => void;
  onCancel: () => void;
  saveDisabled: boolean;
}

/** The buttons under a profile being edited. */
export function EditActions({ onSave, onCancel, saveDisabled }: EditActionsProps) {
  return (
    <div className="account-actions">
      <button
        type="button"
        className="button button--primary"
        disabled={saveDisabled}
        onClick={onSave}
      >
        Save Changes
      </button>
      <button type="button" className="button" onClick={onCancel}>
        Cancel
      </button>
    </div>
  );
}
