import type { gmail_v1 } from '@googleapis/gmail';
import { tool } from 'ai';
import { z } from 'zod';
import type { AgentTool } from '../tools/agent-tool.js';
import { callGoogle } from './google-errors.js';
import { clientOptions, type GoogleToolContext } from './google-tool.js';
import { buildRawMessage } from './mime-message.js';

const MAX_BODY_CHARS = 20_000;

async function gmailApi(context: GoogleToolContext): Promise<gmail_v1.Gmail> {
  const auth = await context.account.client();
  // Loaded on first use: the generated API clients are large and most chats never touch them.
  const { gmail } = await import('@googleapis/gmail');
  return gmail({ version: 'v1', ...clientOptions(auth, context.rootUrl) });
}

const outgoingSchema = z.object({
  to: z.array(z.string().min(3)).min(1).describe('Recipient e-mail addresses'),
  cc: z.array(z.string().min(3)).optional(),
  bcc: z.array(z.string().min(3)).optional(),
  subject: z.string(),
  body: z.string().describe('Plain-text body'),
});

export function gmailTools(context: GoogleToolContext): AgentTool[] {
  const accountCheck = () => context.account.check();
  return [
    {
      name: 'gmail_search',
      requiresConfirmation: false,
      accountCheck,
      tool: tool({
        description:
          'Searches the user\'s Gmail with Gmail search syntax (e.g. "from:alice newer_than:7d") and returns matching messages with sender, subject, date and snippet.',
        inputSchema: z.object({
          query: z.string().describe('Gmail search query'),
          maxResults: z
            .number()
            .int()
            .min(1)
            .max(25)
            .optional()
            .describe('At most this many messages (default 10)'),
        }),
        execute: async ({ query, maxResults }, { abortSignal }) =>
          callGoogle(async () => {
            const api = await gmailApi(context);
            const list = await api.users.messages.list(
              { userId: 'me', q: query, maxResults: maxResults ?? 10 },
              { signal: abortSignal },
            );
            const ids = (list.data.messages ?? [])
              .map((m) => m.id)
              .filter((id): id is string => !!id);
            const messages = await Promise.all(
              ids.map(async (id) => {
                const message = await api.users.messages.get(
                  {
                    userId: 'me',
                    id,
                    format: 'metadata',
                    metadataHeaders: ['From', 'To', 'Subject', 'Date'],
                  },
                  { signal: abortSignal },
                );
                return summarize(message.data);
              }),
            );
            return { count: messages.length, messages };
          }),
      }),
    },
    {
      name: 'gmail_read',
      requiresConfirmation: false,
      accountCheck,
      tool: tool({
        description: 'Reads one Gmail message by id and returns its headers and plain-text body.',
        inputSchema: z.object({ messageId: z.string().min(1) }),
        execute: async ({ messageId }, { abortSignal }) =>
          callGoogle(async () => {
            const api = await gmailApi(context);
            const message = await api.users.messages.get(
              { userId: 'me', id: messageId, format: 'full' },
              { signal: abortSignal },
            );
            const body = extractBody(message.data.payload);
            return {
              ...summarize(message.data),
              body:
                body.length > MAX_BODY_CHARS
                  ? `${body.slice(0, MAX_BODY_CHARS)}\n[truncated]`
                  : body,
            };
          }),
      }),
    },
    {
      name: 'gmail_draft',
      // The draft waits in the user's own mailbox until they send it themselves.
      requiresConfirmation: false,
      accountCheck,
      tool: tool({
        description: 'Creates a Gmail draft (not sent) for the user to review.',
        inputSchema: outgoingSchema,
        execute: async (mail, { abortSignal }) =>
          callGoogle(async () => {
            const raw = buildRawMessage(mail);
            const api = await gmailApi(context);
            const draft = await api.users.drafts.create(
              { userId: 'me', requestBody: { message: { raw } } },
              { signal: abortSignal },
            );
            return { draftId: draft.data.id, messageId: draft.data.message?.id };
          }),
      }),
    },
    {
      name: 'gmail_send',
      requiresConfirmation: true,
      accountCheck,
      tool: tool({
        description:
          "Sends an e-mail from the user's Gmail account. Only use when the user clearly asked to send.",
        inputSchema: outgoingSchema,
        execute: async (mail, { abortSignal }) =>
          callGoogle(async () => {
            const raw = buildRawMessage(mail);
            const api = await gmailApi(context);
            const sent = await api.users.messages.send(
              { userId: 'me', requestBody: { raw } },
              { signal: abortSignal },
            );
            return { messageId: sent.data.id, threadId: sent.data.threadId };
          }),
      }),
    },
  ];
}

function summarize(message: gmail_v1.Schema$Message) {
  const header = (name: string) =>
    message.payload?.headers?.find((h) => h.name?.toLowerCase() === name.toLowerCase())?.value ??
    undefined;
  return {
    id: message.id,
    threadId: message.threadId,
    from: header('From'),
    to: header('To'),
    subject: header('Subject'),
    date: header('Date'),
    snippet: message.snippet,
  };
}

/** Prefers the text/plain part; falls back to HTML with tags stripped. */
export function extractBody(payload: gmail_v1.Schema$MessagePart | undefined): string {
  if (!payload) return '';
  const plain = findPart(payload, 'text/plain');
  if (plain) return decode(plain);
  const html = findPart(payload, 'text/html');
  if (html) return stripHtml(decode(html));
  return '';
}

function findPart(part: gmail_v1.Schema$MessagePart, mimeType: string): string | undefined {
  if (part.mimeType === mimeType && part.body?.data) return part.body.data;
  for (const child of part.parts ?? []) {
    const found = findPart(child, mimeType);
    if (found) return found;
  }
  return undefined;
}

function decode(data: string): string {
  return Buffer.from(data, 'base64url').toString('utf8');
}

function stripHtml(html: string): string {
  return html
    .replace(/<(script|style)[^>]*>[\s\S]*?<\/\1>/gi, '')
    .replace(/<br\s*\/?>|<\/p>/gi, '\n')
    .replace(/<[^>]+>/g, '')
    .replace(/&nbsp;/g, ' ')
    .replace(/&amp;/g, '&')
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/\n{3,}/g, '\n\n')
    .trim();
}
