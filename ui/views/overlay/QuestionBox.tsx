import { useEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';

import { Spinner } from '../ui/Spinner';
import { useOverlaySummon } from './useOverlaySummon';
import { useSidecarStatus } from './useSidecarStatus';

interface QuestionBoxProps {
  value: string;
  onChange: (value: string) => void;
  onSubmit: () => void;
  isLoading: boolean;
  /** Shown at the box's right end. */
  trailing?: ReactNode;
}

/** The question box: Enter asks, Shift+Enter does not; disabled while an answer comes in. */
export function QuestionBox({ value, onChange, onSubmit, isLoading, trailing }: QuestionBoxProps) {
  const box = useRef<HTMLTextAreaElement>(null);
  useOverlaySummon(box);
  const sidecar = useSidecarStatus();
  // The box stays usable: a question asked now waits for the assistant, or
  // shows why it cannot start.
  const placeholder =
    sidecar.state === 'preparing'
      ? `Preparing the assistant… ${sidecar.step}`.trim()
      : sidecar.state === 'unavailable'
        ? 'The assistant cannot start. Ask anything to see why.'
        : 'Ask me anything...';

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
