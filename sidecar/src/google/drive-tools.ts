import { tool } from 'ai';
import { z } from 'zod';
import type { AgentTool } from '../tools/agent-tool.js';
import { callGoogle } from './google-errors.js';
import { clientOptions, type GoogleToolContext } from './google-tool.js';

/**
 * Drive's query language quotes values in single quotes; the model's search
 * text is escaped so it stays one value and cannot add conditions.
 */
export function driveQuery(text: string): string {
  const escaped = text.replace(/\\/g, '\\\\').replace(/'/g, "\\'");
  return `fullText contains '${escaped}' and trashed = false`;
}

export function driveTools(context: GoogleToolContext): AgentTool[] {
  return [
    {
      name: 'drive_search_files',
      requiresConfirmation: false,
      accountCheck: () => context.account.check(),
      tool: tool({
        description:
          "Searches the user's Google Drive for files whose name or content contains the given text.",
        inputSchema: z.object({
          text: z.string().min(1).describe('Words to look for'),
          maxResults: z.number().int().min(1).max(50).optional(),
        }),
        execute: async ({ text, maxResults }, { abortSignal }) =>
          callGoogle(async () => {
            const auth = await context.account.client();
            const { drive } = await import('@googleapis/drive');
            const api = drive({ version: 'v3', ...clientOptions(auth, context.rootUrl) });
            const list = await api.files.list(
              {
                q: driveQuery(text),
                pageSize: maxResults ?? 10,
                fields: 'files(id,name,mimeType,modifiedTime,webViewLink)',
              },
              { signal: abortSignal },
            );
            const files = list.data.files ?? [];
            return { count: files.length, files };
          }),
      }),
    },
  ];
}
