import { useEffect, useState } from 'react';

import { readAppVersion } from '../../core/version';

export { getAppVersion } from '../../core/version';

/** The host's version, read once. */
export function useVersion() {
  const [version, setVersion] = useState('');
  const [isLoading, setIsLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    readAppVersion()
      .then((text) => live && setVersion(text))
      .catch((reason: unknown) => {
        console.error('Failed to get app version:', reason);
        if (!live) return;
        setVersion('Unknown');
        setError('Failed to load version');
      })
      .finally(() => live && setIsLoading(false));
    return () => {
      live = false;
    };
  }, []);

  return { version, isLoading, error };
}
