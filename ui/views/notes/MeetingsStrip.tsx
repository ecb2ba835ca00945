import { NotebookPen } from 'lucide-react';
import { memo, useEffect, useState } from 'react';

import { listRecords, type MeetingSummary } from '../../core/notes';
import './notes.css';

const day = (at: number) =>
  new Date(at).toLocaleDateString(undefined, { day: 'numeric', month: 'short' });

/** The stored meetings, newest first, each opening its notes. Read afresh at each mount. */
export const MeetingsStrip = memo(function MeetingsStrip({
  onOpen,
}: {
  onOpen: (meetingId: string) => void;
}) {
  const [meetings, setMeetings] = useState<MeetingSummary[]>([]);
  useEffect(() => {
    let live = true;
    listRecords().then(
      (listed) => live && setMeetings([...listed].reverse()),
      (error: unknown) => console.warn('[meeting] Could not list the meetings:', error),
    );
    return () => {
      live = false;
    };
  }, []);
  if (meetings.length === 0) return null;
  return (
    <nav className="meetings-strip" aria-label="Meetings">
      <span className="meetings-strip__label">Meetings</span>
      <ul>
        {meetings.map((meeting) => (
          <li key={meeting.id}>
            <button
              type="button"
              className="chip-button meetings-strip__meeting spot"
              title={
                meeting.notes ? 'Open the notes of this meeting' : 'Write notes for this meeting'
              }
              onClick={() => onOpen(meeting.id)}
            >
              {meeting.notes && <NotebookPen size={12} aria-label="Has notes" />}
              <span className="meetings-strip__title">{meeting.title}</span>
              <span className="meetings-strip__day">{day(meeting.startedAt)}</span>
            </button>
          </li>
        ))}
      </ul>
    </nav>
  );
});
