import * as Popover from '@radix-ui/react-popover';
import { AudioLines, CircleAlert } from 'lucide-react';
import { memo } from 'react';

import { IconButton } from '../ui/IconButton';
import { Panel } from '../ui/Panel';

interface MeetingButtonProps {
  listening: boolean;
  /** Why it cannot listen, or null. */
  problem: string | null;
  /** The hint explaining `problem` is open. */
  onToggle: () => void;
  hintOpen: boolean;
  onHintOpenChange: (open: boolean) => void;
}

/** Switches listening to the meeting on or off, and explains when it cannot. */
export const MeetingButton = memo(function MeetingButton(props: MeetingButtonProps) {
  const { listening, problem, onToggle, hintOpen, onHintOpenChange } = props;
  return (
    <Popover.Root open={hintOpen} onOpenChange={onHintOpenChange}>
      <Popover.Trigger asChild>
        <IconButton
          label={listening ? 'Stop listening to the meeting' : 'Listen to the meeting'}
          aria-pressed={listening}
          className={listening ? 'meeting-button is-on' : 'meeting-button'}
          onClick={onToggle}
        >
          <AudioLines size={18} />
        </IconButton>
      </Popover.Trigger>
      <Panel className="voice-hint" aria-label="Cannot listen to the meeting">
        <div className="voice-hint__icon">
          <CircleAlert size={16} />
        </div>
        <div>
          <h2 className="header__title">Cannot listen to the meeting</h2>
          <p className="header__subtitle">{problem}</p>
        </div>
      </Panel>
    </Popover.Root>
  );
});
