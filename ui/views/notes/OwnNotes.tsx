import { memo } from 'react';

/** What the user types during the meeting; the notes are written with it as hints. */
export const OwnNotes = memo(function OwnNotes({
  value,
  onChange,
}: {
  value: string;
  onChange: (value: string) => void;
}) {
  return (
    <textarea
      className="meeting-own-notes"
      aria-label="Your notes"
      placeholder="Your own notes: what matters, who owns what. The meeting notes are written with them."
      value={value}
      onChange={(event) => onChange(event.currentTarget.value)}
    />
  );
});
