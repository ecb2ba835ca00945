import { invoke } from '../host';

/** One uploaded file as the host's index lists it (the fields used here). */
export interface UploadedFileSummary {
  id: string;
  name: string;
  content: string;
  is_context_enabled: boolean;
  summary?: string | null;
}

type Invoke = <T>(command: string, args?: Record<string, unknown>) => Promise<T>;

const SUMMARY_CONTENT_LENGTH = 200;

/** The text standing in for a file when the whole-text context cannot be assembled. */
export function fileSummaryText(file: UploadedFileSummary): string {
  if (file.summary && file.summary.trim()) return file.summary;
  const content = typeof file.content === 'string' ? file.content : '';
  return `File ${file.name || file.id}: ${content.slice(0, SUMMARY_CONTENT_LENGTH)}...`;
}

/**
 * The context texts of the user's enabled files: the host's optimized context,
 * else one summary per enabled file, else undefined (no context is sent).
 */
export async function loadFileContext(call: Invoke = invoke): Promise<string[] | undefined> {
  try {
    const chunks = (await call<string[] | undefined>('get_optimized_file_context')) ?? [];
    console.log(`[useCompletion] Loaded ${chunks.length} context chunks from uploaded files`);
    return chunks;
  } catch (error) {
    console.warn('Failed to load optimized file context, falling back to summaries:', error);
  }
  try {
    const files = (await call<UploadedFileSummary[] | undefined>('list_uploaded_files')) ?? [];
    return files.filter((file) => file.is_context_enabled === true).map(fileSummaryText);
  } catch (error) {
    console.error('Failed to load file summaries:', error);
    return undefined;
  }
}
