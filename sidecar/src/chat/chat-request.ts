import { z } from 'zod';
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
});

export type ChatRequest = z.infer<typeof chatRequestSchema>;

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
