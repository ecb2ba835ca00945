import { isPlainObject } from '../storage';
import { newActivityId } from './ids';
import type { ToolActivity } from './types';

// What one event of the agent's stream does to the answer and the tool list.

/** The part of the engine's state that stream events change. */
export interface StreamState {
  response: string;
  error: string | null;
  toolActivities: ToolActivity[];
}

const text = (value: unknown): string | undefined =>
  typeof value === 'string' && value !== '' ? value : undefined;

const toolName = (event: Record<string, unknown>) =>
  text(event.tool) ?? text(event.provider) ?? 'unknown_tool';

/** Index of the last activity that is running and, when `name` is given, has that name. */
function lastRunning(activities: ToolActivity[], name?: string): number {
  for (let i = activities.length - 1; i >= 0; i--) {
    const activity = activities[i];
    if (activity.status === 'in_progress' && (name === undefined || activity.name === name)) {
      return i;
    }
  }
  return -1;
}

function replaceAt(activities: ToolActivity[], index: number, change: Partial<ToolActivity>) {
  const next = activities.slice();
  next[index] = { ...next[index], ...change };
  return next;
}

/** The answer text a "token" event carries; empty for any other event. */
export function tokenText(event: unknown): string {
  if (!isPlainObject(event) || event.type !== 'token') return '';
  return typeof event.content === 'string' ? event.content : '';
}

/** The state after `event`; the same object when the event changes nothing. */
export function applyStreamEvent<S extends StreamState>(state: S, event: unknown, now: number): S {
  if (!isPlainObject(event)) return state;
  const activities = state.toolActivities;
  switch (event.type) {
    case 'token': {
      const content = tokenText(event);
      return content ? { ...state, response: state.response + content } : state;
    }
    case 'tool_start': {
      const started: ToolActivity = {
        id: newActivityId(now),
        name: toolName(event),
        status: 'in_progress',
        input: event.input ?? null,
        output: null,
        error: null,
        startedAt: now,
        endedAt: null,
      };
      return { ...state, toolActivities: [...activities, started] };
    }
    case 'tool_end': {
      const name = toolName(event);
      const output = event.output ?? null;
      const index = lastRunning(activities, name);
      if (index >= 0) {
        const done = { status: 'complete' as const, output, endedAt: now };
        return { ...state, toolActivities: replaceAt(activities, index, done) };
      }
      const finished: ToolActivity = {
        id: newActivityId(now),
        name,
        status: 'complete',
        input: null,
        output,
        error: null,
        startedAt: now,
        endedAt: now,
      };
      return { ...state, toolActivities: [...activities, finished] };
    }
    case 'oauth_required': {
      const needed: ToolActivity = {
        id: newActivityId(now),
        name: text(event.provider) ?? 'oauth',
        status: 'error',
        input: null,
        output: null,
        error: text(event.content) ?? 'OAuth is required',
        startedAt: now,
        endedAt: now,
      };
      return { ...state, toolActivities: [...activities, needed] };
    }
    case 'error': {
      const message = text(event.error) ?? text(event.content) ?? 'An error occurred';
      const index = lastRunning(activities);
      if (index < 0) return { ...state, error: message };
      const failed = { status: 'error' as const, error: message, endedAt: now };
      return { ...state, toolActivities: replaceAt(activities, index, failed) };
    }
    default:
      return state;
  }
}
