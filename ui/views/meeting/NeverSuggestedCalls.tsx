import { PhoneOff, X } from 'lucide-react';
import { useState } from 'react';

import { neverSuggested, suggestAgain } from '../../core/meeting/callSuggestion';
import './meeting.css';

/**
 * The applications whose calls the user chose never to be asked about
 * ("Never for this app"), each with a way back. Shown only when there are any.
 */
export function NeverSuggestedCalls() {
  const [never, setNever] = useState<string[]>(neverSuggested);
  if (never.length === 0) return null;
  return (
    <section className="settings-block" aria-label="Calls not suggested">
      <h3 className="settings-block__title">
        <PhoneOff size={14} aria-hidden />
        Calls
      </h3>
      <p className="settings-block__text">
        A call in these applications is not met with a suggestion to listen to the meeting.
      </p>
      <ul className="never-suggested">
        {never.map((application) => (
          <li key={application} className="transcript-chip never-suggested__app">
            <span className="transcript-chip__label">{application}</span>
            <button
              type="button"
              className="transcript-chip__remove"
              aria-label={`Suggest listening to calls in ${application} again`}
              title="Suggest listening to its calls again"
              onClick={() => setNever(suggestAgain(application))}
            >
              <X size={12} aria-hidden />
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}
