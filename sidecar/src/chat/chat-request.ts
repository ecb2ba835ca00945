import { z } from 'zod';
import { authTypeSchema } from '../providers/provider-auth.js';
import { fail, ok, type Result } from '../result.js';

const optionalText = z
  .string()
  .nullish()
  .transform((value) => value ?? undefined);

const chatRequestSchema = z.object({
  message: z.string().min(1, 'must not be empty'),
  systemPrompt: optionalText,
  apiKey: optionalText,
  model: z.string().trim().min(1, 'must not be empty'),
  providerId: z.string().trim().min(1, 'must not be empty'),
  fileContext: z
    .array(z.string())
    .nullish()
    .transform((value) => value ?? undefined),
  baseUrl: optionalText,
  authType: authTypeSchema.nullish().transform((value) => value ?? undefined),
  customHeaderName: optionalText,
  authParam: optionalText,
  history: z
    .array(
      z.object({
        role: z.enum(['user', 'assistant']),
        content: z.string(),
      }),
    )
    .nullish()
    .transform((value) => value ?? undefined),
  transcript: z
    .array(
      z.object({
        time: z.string().max(32),
        speaker: z.enum(['Them', 'Me']),
        text: z.string(),
      }),
    )
    .nullish()
    .transform((value) => value ?? undefined),
  attachments: z
    .array(
      z.object({
        name: z.string(),
        type: z.string().trim().min(1, 'must not be empty'),
        base64: z.string().transform(withoutDataUrlPrefix).refine(isBase64, 'must be Base64 data'),
      }),
    )
    .nullish()
    .transform((value) => value ?? undefined),
});

const NOT_BASE64 = /[^A-Za-z0-9+/]/;

/** A scan for a stray character is several times faster than one anchored pattern on 30 MB. */
function isBase64(text: string): boolean {
  const digits = text.replace(/={1,2}$/, '');
  return digits.length > 0 && !NOT_BASE64.test(digits);
}

/** The bytes are expected bare, but a whole data URL is common enough to accept. */
function withoutDataUrlPrefix(text: string): string {
  const match = /^data:[^,]*;base64,/i.exec(text.slice(0, 256));
  return match ? text.slice(match[0].length) : text;
}

export type ChatRequest = z.infer<typeof chatRequestSchema>;
export type Attachment = NonNullable<ChatRequest['attachments']>[number];
export type TranscriptLine = NonNullable<ChatRequest['transcript']>[number];

/** Validates the chat body; the error names each offending field. */
export function parseChatRequest(body: unknown): Result<ChatRequest> {
  const parsed = chatRequestSchema.safeParse(body);
  if (parsed.success) return ok(parsed.data);
  const problems = parsed.error.issues.map((issue) => {
    const field = issue.path.join('.') || 'body';
    return `${field}: ${issue.message}`;
  });
  return fail(`Invalid chat request (${problems.join('; ')})`);
}
