import { clockTime } from '../meeting/request';
import { isoDate } from './templates';
import type { MeetingRecord } from './types';

// Notes as they leave the app: one Markdown document headed by the meeting's
// title and time, in a file named by its date and title.

const hm = (at: number) => clockTime(at).slice(0, 5);

/** The notes as a whole document. */
export function notesDocument(
  record: Pick<MeetingRecord, 'title' | 'startedAt' | 'endedAt'>,
  markdown: string,
): string {
  const when = `${isoDate(record.startedAt)}, ${hm(record.startedAt)}–${hm(record.endedAt)}`;
  return `# ${record.title}\n\n_${when}_\n\n${markdown.trim()}\n`;
}

/** Characters no file name on the usual file systems may hold, and control characters. */
// eslint-disable-next-line no-control-regex
const UNSAFE = /[\u0000-\u001f\u007f/\\:*?"<>|]+/g;

/** "YYYY-MM-DD Title.md", the title made safe as a file name and kept short. */
export function notesFileName(record: Pick<MeetingRecord, 'title' | 'startedAt'>): string {
  const title =
    record.title
      .replace(UNSAFE, ' ')
      .replace(/\s+/g, ' ')
      .replace(/^[.\s]+|[.\s]+$/g, '')
      .slice(0, 80)
      .trim() || 'Meeting notes';
  return `${isoDate(record.startedAt)} ${title}.md`;
}

/** A title for a meeting nobody named: when it began. */
export function defaultMeetingTitle(startedAt: number): string {
  return `Meeting ${isoDate(startedAt)} ${hm(startedAt)}`;
}
