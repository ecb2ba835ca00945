import { useEffect, useState } from 'react';

import {
  keyProblems,
  loadSettingsFromStorage,
  onStoredKeysChange,
  storedKeysReady,
  type AppSettings,
  type KeyProblems,
} from '../../core/settings';

/**
 * Gets the keys from the host when the panel first shows, and shows the
 * record again whenever they change (another window submitted or removed
 * one). Answers what went wrong with them.
 */
export function useStoredKeys(show: (settings: AppSettings) => void): KeyProblems {
  const [problems, setProblems] = useState(keyProblems);
  useEffect(() => {
    const stop = onStoredKeysChange(() => {
      show(loadSettingsFromStorage());
      setProblems(keyProblems());
    });
    void storedKeysReady().then(() => {
      show(loadSettingsFromStorage());
      setProblems(keyProblems());
    });
    return stop;
  }, [show]);
  return problems;
}
