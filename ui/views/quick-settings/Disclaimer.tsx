import { Code } from 'lucide-react';

import { useVersion } from '../hooks/useVersion';
import { openInBrowser } from './links';

/** Who pays for the API calls, the version, and the source link (when configured). */
export function Disclaimer({ sourceUrl }: { sourceUrl: string | null }) {
  const { version, isLoading } = useVersion();
  return (
    <div className="disclaimer">
      <span>💳 Your wallet, your choice! 🤝 All API costs are on you</span>
      <span className="disclaimer__version">
        {isLoading ? 'Loading version...' : `Version: ${version}`}
      </span>
      {sourceUrl && (
        <a
          href={sourceUrl}
          className="disclaimer__link"
          title="Source code"
          aria-label="Source code"
          onClick={(event) => {
            event.preventDefault();
            void openInBrowser(sourceUrl);
          }}
        >
          <Code size={14} aria-hidden />
        </a>
      )}
    </div>
  );
}
