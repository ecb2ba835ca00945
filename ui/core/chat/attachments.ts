import { formatFileSize } from '../files/files';
import { fileToBase64 } from './fileToBase64';
import type { AttachedFile } from './types';

// Images attached to the next question: checked as they are attached, so the
// user learns at once that one cannot go.

/** Larger images are refused when attached (four of this size still fit in one request). */
export const MAX_ATTACHMENT_BYTES = 20 * 1024 * 1024;

/** Why `file` cannot be attached; null when it can. */
export function attachmentRefusal(file: File): string | null {
  if (file.size <= MAX_ATTACHMENT_BYTES) return null;
  const limit = formatFileSize(MAX_ATTACHMENT_BYTES);
  return `${file.name} is too large to attach: images can be up to ${limit}.`;
}

/** The file as it goes with the question, without an id yet. */
export async function readAttachment(file: File): Promise<Omit<AttachedFile, 'id'>> {
  const base64 = await fileToBase64(file);
  return { name: file.name, type: file.type, base64, size: file.size };
}

/** `files` and `file`, its id the attach time; files attached in the same millisecond still get distinct ids. */
export function withAttachment(
  files: AttachedFile[],
  file: Omit<AttachedFile, 'id'>,
  now: number,
): AttachedFile[] {
  let time = now;
  while (files.some((attached) => attached.id === String(time))) time++;
  return [...files, { id: String(time), ...file }];
}
