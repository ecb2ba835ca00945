import { Check } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';

import { useSettingsAccount, type ProfileChoices } from './account';

export const SAVED_FOR_MS = 3000;

interface SaveToProfileButtonProps {
  label: ReactNode;
  /** The choices to store, read when the button is pressed; null saves nothing. */
  choices: () => ProfileChoices | null;
  /** Console text of a failure, followed by the failure. */
  failureLog: string;
}

/** Stores choices in the profile; reads "Saved!" in green for a while after success. */
export function SaveToProfileButton({ label, choices, failureLog }: SaveToProfileButtonProps) {
  const account = useSettingsAccount();
  const [saved, setSaved] = useState(false);

  useEffect(() => {
    if (!saved) return;
    const timer = setTimeout(() => setSaved(false), SAVED_FOR_MS);
    return () => clearTimeout(timer);
  }, [saved]);

  const save = async () => {
    const fields = choices();
    if (!fields) return;
    try {
      await account.saveToProfile(fields);
      setSaved(true);
    } catch (error) {
      console.error(failureLog, error);
    }
  };

  return (
    <button
      type="button"
      className={saved ? 'button button--saved' : 'button'}
      disabled={account.isBusy}
      onClick={() => void save()}
    >
      {saved ? (
        <>
          <Check size={14} aria-hidden /> Saved!
        </>
      ) : (
        label
      )}
    </button>
  );
}
