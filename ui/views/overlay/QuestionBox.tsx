import { useEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';

import type { SidecarStatus } from '../../core/sidecarStatus';
import { Spinner } from '../ui/Spinner';
import { useOverlaySummon } from './useOverlaySummon';
import { useSidecarStatus } from './useSidecarStatus';

interface QuestionBoxProps {
  value: string;
  onChange: (value: string) => void;
  onSubmit: () => void;
  isLoading: boolean;
  /** Shown at the box's left end: what goes with the question besides its text. */
  leading?: ReactNode;
  /** Shown at the box's right end. */
  trailing?: ReactNode;
}

function placeholderFor(sidecar: SidecarStatus): string {
  if (sidecar.state === 'unavailable')
    return 'The assistant cannot start. Ask anything to see why.';
  if (sidecar.state === 'ready') return 'Ask me anything...';
  // After a stop, that it stopped tells the user more than the step it is at.
  if (sidecar.restarting) return 'The assistant stopped; restarting…';
  return `Preparing the assistant… ${sidecar.step}`.trim();
}

/** The question box: Enter asks, Shift+Enter does not; disabled while an answer comes in. */
export function QuestionBox(props: QuestionBoxProps) {
  const { value, onChange, onSubmit, isLoading, leading, trailing } = props;
  const box = useRef<HTMLTextAreaElement>(null);
  useOverlaySummon(box, onChange);
  const sidecar = useSidecarStatus();
  // The box stays usable: a question asked now waits for the assistant, or
  // shows why it cannot start.
  const placeholder = placeholderFor(sidecar);

  // The box is disabled while an answer comes in; give it the focus back after.
  const wasLoading = useRef(isLoading);
  useEffect(() => {
    if (wasLoading.current && !isLoading) box.current?.focus({ preventScroll: true });
    wasLoading.current = isLoading;
  }, [isLoading]);

  const keyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== 'Enter' || event.shiftKey || event.nativeEvent.isComposing) return;
    event.preventDefault();
    if (!isLoading && value.trim()) onSubmit();
  };

  return (
    <div className="question-box" data-loading={isLoading || undefined}>
      {leading}
      <textarea
        ref={box}
        className="question-box__input"
        placeholder={placeholder}
        aria-label="Ask me anything..."
        rows={1}
        value={value}
        disabled={isLoading}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={keyDown}
        spellCheck={false}
      />
      {isLoading && (
        <span className="question-box__spinner">
          <Spinner size={16} label="Answering" />
        </span>
      )}
      {trailing}
    </div>
  );
}
