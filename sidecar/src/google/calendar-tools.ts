import type { calendar_v3 } from '@googleapis/calendar';
import { tool } from 'ai';
import { z } from 'zod';
import type { AgentTool } from '../tools/agent-tool.js';
import { callGoogle } from './google-errors.js';
import { clientOptions, type GoogleToolContext } from './google-tool.js';

async function calendarApi(context: GoogleToolContext): Promise<calendar_v3.Calendar> {
  const auth = await context.account.client();
  const { calendar } = await import('@googleapis/calendar');
  return calendar({ version: 'v3', ...clientOptions(auth, context.rootUrl) });
}

const timeSchema = z
  .string()
  .describe(
    'RFC 3339 date-time ("2025-03-01T14:00:00+01:00") or, for all-day events, a date ("2025-03-01")',
  );

const eventFields = {
  summary: z.string().optional().describe('Event title'),
  description: z.string().optional(),
  location: z.string().optional(),
  start: timeSchema.optional(),
  end: timeSchema.optional(),
  attendees: z.array(z.string()).optional().describe('Attendee e-mail addresses'),
  timeZone: z
    .string()
    .optional()
    .describe("IANA time zone for start and end; defaults to the user's zone"),
  calendarId: z.string().optional().describe('Calendar id; defaults to the primary calendar'),
};

/** An all-day date goes into "date", anything else into "dateTime". */
export function toEventTime(value: string, timeZone: string): calendar_v3.Schema$EventDateTime {
  if (/^\d{4}-\d{2}-\d{2}$/.test(value)) return { date: value };
  return { dateTime: value, timeZone };
}

function eventBody(fields: {
  summary?: string | undefined;
  description?: string | undefined;
  location?: string | undefined;
  start?: string | undefined;
  end?: string | undefined;
  attendees?: string[] | undefined;
  timeZone?: string | undefined;
}): calendar_v3.Schema$Event {
  const zone = fields.timeZone ?? Intl.DateTimeFormat().resolvedOptions().timeZone;
  const body: calendar_v3.Schema$Event = {};
  if (fields.summary !== undefined) body.summary = fields.summary;
  if (fields.description !== undefined) body.description = fields.description;
  if (fields.location !== undefined) body.location = fields.location;
  if (fields.start !== undefined) body.start = toEventTime(fields.start, zone);
  if (fields.end !== undefined) body.end = toEventTime(fields.end, zone);
  if (fields.attendees !== undefined) body.attendees = fields.attendees.map((email) => ({ email }));
  return body;
}

function summarizeEvent(event: calendar_v3.Schema$Event) {
  return {
    id: event.id,
    summary: event.summary,
    start: event.start?.dateTime ?? event.start?.date,
    end: event.end?.dateTime ?? event.end?.date,
    location: event.location,
    attendees: event.attendees?.map((a) => a.email).filter(Boolean),
    link: event.htmlLink,
  };
}

export function calendarTools(context: GoogleToolContext): AgentTool[] {
  const accountCheck = () => context.account.check();
  return [
    {
      name: 'calendar_list_events',
      requiresConfirmation: false,
      accountCheck,
      tool: tool({
        description:
          "Lists events from the user's Google Calendar in a time range (default: upcoming events from now).",
        inputSchema: z.object({
          timeMin: z.string().optional().describe('RFC 3339 start of the range; defaults to now'),
          timeMax: z.string().optional().describe('RFC 3339 end of the range'),
          query: z.string().optional().describe('Free-text filter'),
          maxResults: z.number().int().min(1).max(50).optional(),
          calendarId: z.string().optional(),
        }),
        execute: async (input, { abortSignal }) =>
          callGoogle(async () => {
            const api = await calendarApi(context);
            const list = await api.events.list(
              {
                calendarId: input.calendarId ?? 'primary',
                timeMin: input.timeMin ?? new Date().toISOString(),
                ...(input.timeMax ? { timeMax: input.timeMax } : {}),
                ...(input.query ? { q: input.query } : {}),
                maxResults: input.maxResults ?? 10,
                singleEvents: true,
                orderBy: 'startTime',
              },
              { signal: abortSignal },
            );
            const events = (list.data.items ?? []).map(summarizeEvent);
            return { count: events.length, events };
          }),
      }),
    },
    {
      name: 'calendar_create_event',
      // Attendees are invited as soon as the event exists.
      requiresConfirmation: true,
      accountCheck,
      tool: tool({
        description: "Creates an event in the user's Google Calendar.",
        inputSchema: z.object({
          ...eventFields,
          summary: z.string().min(1),
          start: timeSchema,
          end: timeSchema,
        }),
        execute: async ({ calendarId, ...fields }, { abortSignal }) =>
          callGoogle(async () => {
            const api = await calendarApi(context);
            const created = await api.events.insert(
              { calendarId: calendarId ?? 'primary', requestBody: eventBody(fields) },
              { signal: abortSignal },
            );
            return summarizeEvent(created.data);
          }),
      }),
    },
    {
      name: 'calendar_update_event',
      requiresConfirmation: true,
      accountCheck,
      tool: tool({
        description:
          'Changes fields of an existing Google Calendar event; fields left out stay as they are.',
        inputSchema: z.object({ eventId: z.string().min(1), ...eventFields }),
        execute: async ({ eventId, calendarId, ...fields }, { abortSignal }) =>
          callGoogle(async () => {
            const api = await calendarApi(context);
            const updated = await api.events.patch(
              { calendarId: calendarId ?? 'primary', eventId, requestBody: eventBody(fields) },
              { signal: abortSignal },
            );
            return summarizeEvent(updated.data);
          }),
      }),
    },
  ];
}
