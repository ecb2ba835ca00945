import { isPlainObject } from '../storage';
import { newActivityId } from './ids';
import type { ToolActivity } from './types';

// What one event of the agent's stream does to the answer and the tool list.
// An event about a tool call names the call by the agent's id for it, and
// only that id says which row it changes: one answer can hold several calls
// of the same tool, and a question or an error must never land on another.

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

/** A question nobody has answered yet, and no answer is on its way to. */
const isOpenQuestion = (activity: ToolActivity) =>
  activity.confirmation?.answer === null && activity.confirmation.sending === undefined;

/** Index of the call the event names; -1 when it names none, or one not seen. */
function callIndex(activities: ToolActivity[], event: Record<string, unknown>): number {
  const callId = text(event.callId);
  return callId === undefined ? -1 : activities.findIndex((a) => a.callId === callId);
}

/** A new row, running from `now` unless `fields` say otherwise. */
function newActivity(
  now: number,
  fields: Pick<ToolActivity, 'name'> & Partial<ToolActivity>,
): ToolActivity {
  return {
    id: newActivityId(now),
    status: 'in_progress',
    input: null,
    output: null,
    error: null,
    startedAt: now,
    endedAt: null,
    ...fields,
  };
}

/** A row for the call the event is about, running unless `fields` say otherwise. */
function newCall(
  event: Record<string, unknown>,
  now: number,
  fields: Partial<ToolActivity>,
): ToolActivity {
  const callId = text(event.callId);
  return newActivity(now, {
    ...(callId !== undefined ? { callId } : {}),
    name: toolName(event),
    ...fields,
  });
}

function replaceAt(activities: ToolActivity[], index: number, change: Partial<ToolActivity>) {
  const next = activities.slice();
  next[index] = { ...next[index], ...change };
  return next;
}

/** The activity without a question nobody answered; an answer given or on its way stays. */
function withoutOpenQuestion(activity: ToolActivity): ToolActivity {
  if (!isOpenQuestion(activity)) return activity;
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

/**
 * The state after the event that ends a call: the call it names, when that
 * one still runs; a new, ended row when the call was not seen.
 */
function endCall<S extends StreamState>(
  state: S,
  event: Record<string, unknown>,
  change: Partial<ToolActivity> & { endedAt: number },
): S {
  const activities = state.toolActivities;
  const index = callIndex(activities, event);
  if (index < 0) {
    const ended = newCall(event, change.endedAt, { ...change, startedAt: change.endedAt });
    return { ...state, toolActivities: [...activities, ended] };
  }
  if (activities[index].status !== 'in_progress') return state;
  return { ...state, toolActivities: endAt(activities, index, change) };
}

/** The list without unanswered permission questions; the same list when there are none. */
export function dropPendingConfirmations(activities: ToolActivity[]): ToolActivity[] {
  return activities.some(isOpenQuestion) ? activities.map(withoutOpenQuestion) : activities;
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
    case 'tool_start':
      return {
        ...state,
        toolActivities: [...activities, newCall(event, now, { input: event.input ?? null })],
      };
    case 'tool_end': {
      const done = { status: 'complete' as const, output: event.output ?? null, endedAt: now };
      return endCall(state, event, done);
    }
    case 'tool_confirm': {
      const id = text(event.id);
      if (id === undefined) return state;
      const confirmation = { id, answer: null };
      const index = callIndex(activities, event);
      if (index < 0) {
        // Its start was not seen: the question alone is enough to show.
        const asking = newCall(event, now, { input: event.input ?? null, confirmation });
        return { ...state, toolActivities: [...activities, asking] };
      }
      const call = activities[index];
      // A call is asked once, while it runs: anything else is not its question.
      if (call.status !== 'in_progress' || call.confirmation) return state;
      const input = call.input ?? event.input ?? null;
      return { ...state, toolActivities: replaceAt(activities, index, { confirmation, input }) };
    }
    case 'oauth_required': {
      const needed = newActivity(now, {
        name: text(event.provider) ?? 'oauth',
        status: 'error',
        error: text(event.content) ?? 'OAuth is required',
        endedAt: now,
      });
      return { ...state, toolActivities: [...activities, needed] };
    }
    case 'error': {
      const message = text(event.error) ?? text(event.content) ?? 'An error occurred';
      // Without a call id the answer itself failed, not one of its tools.
      if (text(event.callId) === undefined) return { ...state, error: message };
      return endCall(state, event, { status: 'error', error: message, endedAt: now });
    }
    default:
      return state;
  }
}
