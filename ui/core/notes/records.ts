import {
  deleteMeetingRecord,
  listMeetingRecords,
  loadMeetingRecord,
  saveMeetingRecord,
} from '../commands';
import { getSettings } from '../settings/store';
import { retentionOf, retentionSteps } from './retention';
import type { MeetingRecord, MeetingSummary } from './types';

// The page's side of the stored meetings. Saves of one record go one after
// another, so an older save can never land after a newer one.

const queues = new Map<string, Promise<unknown>>();

/** Saves the record once the saves before it are done; rejects with the host's text. */
export function saveRecord(record: MeetingRecord): Promise<void> {
  const previous = queues.get(record.id) ?? Promise.resolve();
  const saved = previous
    .catch(() => undefined)
    .then(() => saveMeetingRecord(record.id, record))
    .then(() => undefined);
  queues.set(record.id, saved);
  void saved
    .finally(() => {
      if (queues.get(record.id) === saved) queues.delete(record.id);
    })
    .catch(() => undefined);
  return saved;
}

export const loadRecord = (id: string) => loadMeetingRecord<MeetingRecord>(id);

/** The stored meetings, oldest first; none from a host without meeting records. */
export const listRecords = async (): Promise<MeetingSummary[]> => {
  const listed: unknown = await listMeetingRecords<MeetingSummary>();
  return Array.isArray(listed) ? (listed as MeetingSummary[]) : [];
};

export const deleteRecord = (id: string) => deleteMeetingRecord(id);

/** Applies the retention setting to the stored meetings; failures are logged, never thrown. */
export async function applyRetention(now = Date.now()): Promise<void> {
  try {
    const steps = retentionSteps(await listRecords(), retentionOf(getSettings()), now);
    for (const step of steps) {
      if (step.action === 'delete') {
        await deleteRecord(step.id);
        continue;
      }
      const record = await loadRecord(step.id);
      if (record) await saveRecord({ ...record, lines: [], transcriptRemoved: true });
    }
    if (steps.length > 0) console.log(`[meeting] Retention: ${steps.length} transcripts removed`);
  } catch (error) {
    console.error('[meeting] Could not apply the transcript retention:', error);
  }
}
