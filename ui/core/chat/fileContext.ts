import { getOptimizedFileContext, listUploadedFiles, type FileInfo } from '../commands';
import { firstCharacters } from '../text';

/** One uploaded file as the host's index lists it (the fields used here). */
export type UploadedFileSummary = Pick<
  FileInfo,
  'id' | 'name' | 'content' | 'is_context_enabled'
> & { summary?: string | null };

const SUMMARY_CONTENT_LENGTH = 200;

/** The text standing in for a file when the whole-text context cannot be assembled. */
export function fileSummaryText(file: UploadedFileSummary): string {
  if (file.summary && file.summary.trim()) return file.summary;
  const content = typeof file.content === 'string' ? file.content : '';
  return `File ${file.name || file.id}: ${firstCharacters(content, SUMMARY_CONTENT_LENGTH)}...`;
}

/**
 * The context texts of the user's enabled files: the host's optimized context,
 * else one summary per enabled file, else undefined (no context is sent).
 */
export async function loadFileContext(): Promise<string[] | undefined> {
  try {
    // Outside the host the answer is undefined.
    const chunks: string[] = (await getOptimizedFileContext()) ?? [];
    console.log(`[useCompletion] Loaded ${chunks.length} context chunks from uploaded files`);
    return chunks;
  } catch (error) {
    console.warn('Failed to load optimized file context, falling back to summaries:', error);
  }
  try {
    const files: UploadedFileSummary[] = (await listUploadedFiles()) ?? [];
    return files.filter((file) => file.is_context_enabled === true).map(fileSummaryText);
  } catch (error) {
    console.error('Failed to load file summaries:', error);
    return undefined;
  }
}
