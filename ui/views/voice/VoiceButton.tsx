import * as Popover from '@radix-ui/react-popover';
import { KeyRound, Mic } from 'lucide-react';
import { memo } from 'react';

import type { StateChange } from '../../core/chat';
import { IconButton } from '../ui/IconButton';
import { Panel } from '../ui/Panel';
import { Speech } from './Speech';

interface VoiceButtonProps {
  enabled: boolean;
  onEnabledChange: (enabled: boolean) => void;
  hintOpen: boolean;
  onHintOpenChange: (open: boolean) => void;
  /** With an OpenAI key the hint has nothing to say, and switched on, the listening button stands here. */
  keyAvailable: boolean;
  /** The chat engine's, for the listening button. */
  submit: (text: string) => unknown;
  setState: (change: StateChange) => void;
  /** Hears each spoken question (the meeting transcript's "Me" lines). */
  onSpoken?: (text: string, startedAt: number) => void;
  /** Tells the meeting's other side heard through the microphone. */
  isEcho?: (text: string, startedAt: number) => Promise<boolean>;
}

/** Switches voice input on or off; without an OpenAI key it explains what is missing. */
export const VoiceButton = memo(function VoiceButton(props: VoiceButtonProps) {
  const { enabled, onEnabledChange, hintOpen, onHintOpenChange, keyAvailable } = props;
  if (enabled && keyAvailable) {
    return (
      <Speech
        submit={props.submit}
        setState={props.setState}
        setEnableVAD={onEnabledChange}
        onSpoken={props.onSpoken}
        isEcho={props.isEcho}
      />
    );
  }
  return (
    <Popover.Root open={hintOpen && !keyAvailable} onOpenChange={onHintOpenChange}>
      <Popover.Trigger asChild>
        <IconButton
          label="Toggle voice input"
          aria-pressed={enabled}
          className={enabled ? 'is-on' : undefined}
          onClick={() => onEnabledChange(!enabled)}
        >
          <Mic size={18} />
        </IconButton>
      </Popover.Trigger>
      <Panel className="voice-hint" aria-label="OpenAI Key Required">
        <div className="voice-hint__icon">
          <KeyRound size={16} />
        </div>
        <div>
          <h2 className="header__title">OpenAI Key Required</h2>
          <p className="header__subtitle">
            Speech-to-text requires an OpenAI API key for Whisper. Please configure it in settings
            to enable voice input.
          </p>
        </div>
      </Panel>
    </Popover.Root>
  );
});
