import { tool } from 'ai';
import { z } from 'zod';
import type { AgentTool } from './agent-tool.js';

export interface CurrentTime {
  iso: string;
  local: string;
  timeZone: string;
  utcOffset: string;
}

/**
 * The current date and time in the given zone, or the zone of the machine the
 * sidecar runs on, which is the user's own desktop.
 */
export function currentTime(now: Date, timeZone?: string): CurrentTime {
  const zone = timeZone ?? Intl.DateTimeFormat().resolvedOptions().timeZone;
  let local: string;
  try {
    local = new Intl.DateTimeFormat('en-US', {
      timeZone: zone,
      dateStyle: 'full',
      timeStyle: 'long',
    }).format(now);
  } catch {
    throw new Error(`Unknown time zone "${zone}"; use an IANA name such as "Europe/Paris"`);
  }
  return { iso: now.toISOString(), local, timeZone: zone, utcOffset: utcOffset(now, zone) };
}

function utcOffset(now: Date, timeZone: string): string {
  const name = new Intl.DateTimeFormat('en-US', { timeZone, timeZoneName: 'longOffset' })
    .formatToParts(now)
    .find((part) => part.type === 'timeZoneName')?.value;
  // "GMT" alone means zero offset; otherwise "GMT+05:30".
  if (!name || name === 'GMT') return '+00:00';
  return name.replace(/^GMT/, '');
}

export function timeTool(clock: () => Date = () => new Date()): AgentTool {
  return {
    name: 'get_current_time',
    requiresConfirmation: false,
    tool: tool({
      description:
        "Returns the current date and time in the user's time zone (or in the given IANA time zone). Use it before reasoning about today, tomorrow, deadlines or scheduling.",
      inputSchema: z.object({
        timeZone: z
          .string()
          .optional()
          .describe('IANA time zone such as "America/New_York"; defaults to the user\'s zone'),
      }),
      execute: async ({ timeZone }) => currentTime(clock(), timeZone),
    }),
  };
}
