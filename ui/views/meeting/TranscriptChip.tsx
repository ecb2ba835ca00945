import { ScrollText, X } from 'lucide-react';
import { memo } from 'react';

import './meeting.css';

interface TranscriptChipProps {
  onRemove: () => void;
}

/**
 * Shown in the question box while the meeting's transcript goes with the
 * questions asked there; removing it keeps the transcript out of them.
 */
export const TranscriptChip = memo(function TranscriptChip({ onRemove }: TranscriptChipProps) {
  return (
    <span
      className="transcript-chip"
      role="group"
      aria-label="Meeting transcript attached"
      title="The latest part of the meeting transcript goes with your questions"
    >
      <ScrollText size={12} aria-hidden />
      <span className="transcript-chip__label">Transcript</span>
      <button
        type="button"
        className="transcript-chip__remove"
        aria-label="Remove the meeting transcript from questions"
        title="Remove the meeting transcript from questions"
        onClick={onRemove}
      >
        <X size={12} aria-hidden />
      </button>
    </span>
  );
});
