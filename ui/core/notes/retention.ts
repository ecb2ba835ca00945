import type { AppSettings } from '../settings/types';
import type { MeetingSummary } from './types';

// How long a meeting's transcript is kept. The notes written from it stay
// with the conversation whatever the setting; the setting decides only when
// the words themselves go. Keeping them forever is never the default.

export type Retention = NonNullable<AppSettings['meetingRetention']>;

export const DEFAULT_RETENTION: Retention = 'days30';
export const RETENTION_DAYS = 30;

export const RETENTION_CHOICES: readonly { value: Retention; label: string }[] = [
  { value: 'days30', label: 'Keep transcripts 30 days' },
  { value: 'afterNotes', label: 'Delete a transcript once its notes are written' },
  { value: 'forever', label: 'Keep transcripts forever' },
];

export function retentionOf(settings: Partial<AppSettings> | null): Retention {
  const value = settings?.meetingRetention;
  return value === 'forever' || value === 'afterNotes' ? value : DEFAULT_RETENTION;
}

export type RetentionStep =
  | { id: string; action: 'removeTranscript' }
  /** Nothing would be left worth keeping: no notes and no conversation. */
  | { id: string; action: 'delete' };

/** What the setting asks to be done to the stored meetings at `now`. */
export function retentionSteps(
  meetings: readonly MeetingSummary[],
  retention: Retention,
  now: number,
): RetentionStep[] {
  if (retention === 'forever') return [];
  const before = now - RETENTION_DAYS * 24 * 60 * 60_000;
  const steps: RetentionStep[] = [];
  for (const meeting of meetings) {
    if (meeting.lineCount === 0) continue;
    const due =
      retention === 'afterNotes'
        ? meeting.notes !== null
        : (meeting.endedAt ?? meeting.startedAt) < before;
    if (!due) continue;
    const keep = meeting.notes !== null || meeting.conversationId !== null;
    steps.push({ id: meeting.id, action: keep ? 'removeTranscript' : 'delete' });
  }
  return steps;
}
