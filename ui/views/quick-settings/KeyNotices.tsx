import { useEffect, useState } from 'react';

import {
  dismissFileStorageNotice,
  FILE_STORAGE_NOTICE,
  fileStorageNoticeDue,
} from '../../core/secrets/storageNotice';

/** Shows the file notice until the user dismisses it. */
function useFileStorageNotice(): [boolean, () => void] {
  const [due, setDue] = useState(false);
  useEffect(() => {
    let live = true;
    void fileStorageNoticeDue().then((answer) => live && setDue(answer));
    return () => {
      live = false;
    };
  }, []);
  const dismiss = () => {
    dismissFileStorageNotice();
    setDue(false);
  };
  return [due, dismiss];
}

/** What the user should know about the keys: where they live, and what went wrong with them. */
export function KeyNotices({ problems }: { problems: readonly (string | null)[] }) {
  const [fileNoticeDue, dismiss] = useFileStorageNotice();
  const shown = problems.filter((problem): problem is string => Boolean(problem));
  if (!fileNoticeDue && shown.length === 0) return null;
  return (
    <div className="settings-block">
      {shown.map((problem) => (
        <div key={problem} className="error-note" role="alert">
          {problem}
        </div>
      ))}
      {fileNoticeDue && (
        <div className="settings-card" role="note">
          <span className="settings-card__detail">{FILE_STORAGE_NOTICE}.</span>
          <button type="button" className="button button--small" onClick={dismiss}>
            Dismiss
          </button>
        </div>
      )}
    </div>
  );
}
