import { z } from 'zod';
import { fail, ok, type Result } from '../result.js';

const optionalText = z
  .string()
  .nullish()
  .transform((value) => value ?? undefined);

const line = z.object({
  time: z.string().max(32),
  // "Me", "Them" or a named speaker, as the transcript holds it.
  speaker: z.string().trim().min(1, 'must not be empty').max(64),
  text: z.string(),
});

/** One part of the meeting's transcript, to be written up on its own. */
const part = z.object({
  index: z.number().int().min(1),
  count: z.number().int().min(1),
  lines: z.array(line).min(1, 'must not be empty'),
});

const notesRequestSchema = z
  .object({
    apiKey: optionalText,
    model: z.string().trim().min(1, 'must not be empty'),
    providerId: z.string().trim().min(1, 'must not be empty'),
    baseUrl: optionalText,
    /** The notes' sections and how to fill them, as the user's template says. */
    template: z.string().trim().min(1, 'must not be empty').max(20_000),
    title: optionalText,
    /** What the user typed during the meeting. */
    hints: optionalText,
    part: part.optional(),
    /** The parts' notes, in the meeting's order, to be merged into one. */
    partials: z.array(z.string()).min(1, 'must not be empty').optional(),
  })
  .refine((body) => (body.part === undefined) !== (body.partials === undefined), {
    message: 'give either part or partials',
    path: ['part'],
  })
  .refine((body) => !body.part || body.part.index <= body.part.count, {
    message: 'index must not exceed count',
    path: ['part', 'index'],
  });

export type NotesRequest = z.infer<typeof notesRequestSchema>;
export type NotesLine = z.infer<typeof line>;

/** Validates the notes body; the error names each offending field. */
export function parseNotesRequest(body: unknown): Result<NotesRequest> {
  const parsed = notesRequestSchema.safeParse(body);
  if (parsed.success) return ok(parsed.data);
  const problems = parsed.error.issues.map((issue) => {
    const field = issue.path.join('.') || 'body';
    return `${field}: ${issue.message}`;
  });
  return fail(`Invalid notes request (${problems.join('; ')})`);
}
