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

/** A call waiting for the user's permission. */
const isAsking = (activity: ToolActivity) => activity.confirmation?.answer === null;

/**
 * Index of the last activity that is running and, when `name` is given, has
 * that name. With `answeredOnly`, calls still waiting for the user are passed
 * over: one of those can only end by timing out.
 */
function lastRunning(activities: ToolActivity[], name?: string, answeredOnly = false): number {
  for (let i = activities.length - 1; i >= 0; i--) {
    const activity = activities[i];
    if (activity.status !== 'in_progress' || (name !== undefined && activity.name !== name)) {
      continue;
    }
    if (!answeredOnly || !isAsking(activity)) return i;
  }
  return -1;
}

/** The call a "tool_end" of `name` ends: preferably one that is not waiting for the user. */
const endingCall = (activities: ToolActivity[], name: string) => {
  const index = lastRunning(activities, name, true);
  return index >= 0 ? index : lastRunning(activities, name);
};

function replaceAt(activities: ToolActivity[], index: number, change: Partial<ToolActivity>) {
  const next = activities.slice();
  next[index] = { ...next[index], ...change };
  return next;
}

/** The first running call of `name` that has not asked permission yet. */
function firstRunningUnasked(activities: ToolActivity[], name: string): number {
  return activities.findIndex(
    (activity) =>
      activity.status === 'in_progress' && activity.name === name && !activity.confirmation,
  );
}

/** The activity without a question nobody answered; an answer given stays, to show the choice. */
function withoutOpenQuestion(activity: ToolActivity): ToolActivity {
  if (!isAsking(activity)) return activity;
  const rest = { ...activity };
  delete rest.confirmation;
  return rest;
}

/**
 * The call at `index` stops running. A question nobody answered (it timed
 * out, or the agent gave up) has no buttons to show any longer.
 */
function endAt(activities: ToolActivity[], index: number, change: Partial<ToolActivity>) {
  const next = replaceAt(activities, index, change);
  next[index] = withoutOpenQuestion(next[index]);
  return next;
}

/** The list without unanswered permission questions; the same list when there are none. */
export function dropPendingConfirmations(activities: ToolActivity[]): ToolActivity[] {
  return activities.some(isAsking) ? activities.map(withoutOpenQuestion) : activities;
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
      const index = endingCall(activities, name);
      if (index >= 0) {
        const done = { status: 'complete' as const, output, endedAt: now };
        return { ...state, toolActivities: endAt(activities, index, done) };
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
    case 'tool_confirm': {
      const id = text(event.id);
      if (id === undefined) return state;
      const name = toolName(event);
      const confirmation = { id, answer: null };
      const index = firstRunningUnasked(activities, name);
      if (index >= 0) {
        const input = activities[index].input ?? event.input ?? null;
        return { ...state, toolActivities: replaceAt(activities, index, { confirmation, input }) };
      }
      // Its start was not seen: the question alone is enough to show.
      const asking: ToolActivity = {
        id: newActivityId(now),
        name,
        status: 'in_progress',
        input: event.input ?? null,
        output: null,
        error: null,
        startedAt: now,
        endedAt: null,
        confirmation,
      };
      return { ...state, toolActivities: [...activities, asking] };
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
      return { ...state, toolActivities: endAt(activities, index, failed) };
    }
    default:
      return state;
  }
}
