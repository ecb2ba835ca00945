import * as Popover from '@radix-ui/react-popover';
import { PhoneCall } from 'lucide-react';
import { memo, type RefObject } from 'react';

import { callSuggestionText } from '../../core/meeting/callSuggestion';
import { Panel } from '../ui/Panel';
import './meeting.css';

interface CallSuggestionProps {
  anchor: RefObject<HTMLElement | null>;
  /** The application in a call, or null: nothing to suggest. */
  application: string | null;
  /** Another panel is open: the suggestion waits behind it. */
  hidden: boolean;
  onListen: () => void;
  onNotNow: () => void;
  onNever: () => void;
}

/**
 * A quiet strip under the bar while a call seems to be on. It takes no
 * focus (the user is in the call's window) and goes only when answered;
 * Escape answers "Not now".
 */
export const CallSuggestion = memo(function CallSuggestion(props: CallSuggestionProps) {
  const { anchor, application, hidden, onListen, onNotNow, onNever } = props;
  return (
    <Popover.Root open={application !== null && !hidden}>
      <Panel
        anchor={anchor}
        className="call-suggestion"
        aria-label="Call noticed"
        onOpenAutoFocus={(event) => event.preventDefault()}
        onEscapeKeyDown={onNotNow}
      >
        <PhoneCall size={15} className="call-suggestion__icon" aria-hidden />
        <p className="call-suggestion__text">{application && callSuggestionText(application)}</p>
        <div className="call-suggestion__actions">
          <button
            type="button"
            className="button button--compact button--primary"
            onClick={onListen}
          >
            Listen
          </button>
          <button type="button" className="button button--compact" onClick={onNotNow}>
            Not now
          </button>
          <button type="button" className="button button--compact" onClick={onNever}>
            Never for this app
          </button>
        </div>
      </Panel>
    </Popover.Root>
  );
});
