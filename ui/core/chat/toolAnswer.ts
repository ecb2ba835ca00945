import { loadSidecarToken, refusalText } from '../sidecar';
import { CHAT_CONFIRM_PATH, postJson, type Send } from './agentPost';
import { failureMessage } from './sidecarRequest';
import type {
  CompletionState,
  StateAccess,
  ToolActivity,
  ToolAnswer,
  ToolConfirmation,
} from './types';

// The user's answer to a tool call that asks permission, on its way to the
// agent. Only the agent's 200 says the call took it; anything else leaves the
// question open, with the reason shown, so the user can answer again while
// the call still waits.

/** The agent takes an answer at once; a reply slower than this is not coming. */
export const ANSWER_TIMEOUT_MS = 10_000;

export type Delivery = { delivered: true } | { delivered: false; reason: string };

/** Whether `post` (given a signal that aborts at the timeout) got the answer to the agent, and why not. */
export async function deliverAnswer(
  post: (signal: AbortSignal) => Promise<Response>,
  timeoutMs = ANSWER_TIMEOUT_MS,
): Promise<Delivery> {
  const timeout = new AbortController();
  const timer = setTimeout(() => timeout.abort(), timeoutMs);
  try {
    const reply = await post(timeout.signal);
    if (reply.status === 200) return { delivered: true };
    const why = (await refusalText(reply)) ?? (reply.statusText || 'no reason given');
    return { delivered: false, reason: `${why} (HTTP ${reply.status})` };
  } catch (error) {
    if (timeout.signal.aborted) {
      return { delivered: false, reason: `no reply within ${timeoutMs / 1000} seconds` };
    }
    return {
      delivered: false,
      reason: `the assistant could not be reached (${failureMessage(error)})`,
    };
  } finally {
    clearTimeout(timer);
  }
}

/** The question while `answer` is on its way: not answered yet, and no other answer meanwhile. */
export const sendingAnswer = (
  question: ToolConfirmation,
  answer: ToolAnswer,
): ToolConfirmation => ({
  id: question.id,
  answer: null,
  sending: answer,
});

/**
 * The question once the agent replied to `answer`: answered when the answer
 * was delivered; open again with the reason when not and the call still
 * waits; gone (null) when nothing waits for an answer any more.
 */
export function settledAnswer(
  question: ToolConfirmation,
  answer: ToolAnswer,
  delivery: Delivery,
  callWaits: boolean,
): ToolConfirmation | null {
  if (delivery.delivered) return { id: question.id, answer };
  return callWaits ? { id: question.id, answer: null, undelivered: delivery.reason } : null;
}

/** A question's next state; null removes it. */
export type QuestionChange = (
  question: ToolConfirmation,
  activity: ToolActivity,
) => ToolConfirmation | null;

/**
 * `activities` with the question `questionId` of `activityId` changed. A
 * call that no longer shows that question is left as it is.
 */
export function withQuestion(
  activities: ToolActivity[],
  activityId: string,
  questionId: string,
  change: QuestionChange,
): ToolActivity[] {
  return activities.map((activity) => {
    if (activity.id !== activityId || activity.confirmation?.id !== questionId) return activity;
    const next = change(activity.confirmation, activity);
    if (next !== null) return { ...activity, confirmation: next };
    const rest = { ...activity };
    delete rest.confirmation;
    return rest;
  });
}

/**
 * Sends the user's answer to the question of the call `activityId`. It shows
 * as given once the agent took it; until then no other answer is sent, and
 * when it did not reach the agent the question stays open with the reason.
 */
export async function answerToolCall(
  engine: StateAccess,
  agent: { serverUrl: string; send: Send },
  activityId: string,
  allow: boolean,
): Promise<void> {
  const question = engine.getState().toolActivities.find((a) => a.id === activityId)?.confirmation;
  // Answered already, or an answer on its way: the agent hears one at a time.
  if (!question || question.answer !== null || question.sending) return;
  const answer: ToolAnswer = allow ? 'allowed' : 'denied';
  const changed = (current: CompletionState, change: QuestionChange) => ({
    toolActivities: withQuestion(current.toolActivities, activityId, question.id, change),
  });
  engine.setState((current) => changed(current, (asked) => sendingAnswer(asked, answer)));
  const token = await loadSidecarToken();
  const url = agent.serverUrl + CHAT_CONFIRM_PATH;
  const delivery = await deliverAnswer((signal) =>
    postJson(agent.send, url, { id: question.id, allow }, token, signal),
  );
  if (!delivery.delivered) {
    console.warn('[ui] The answer to a tool call did not reach the sidecar:', delivery.reason);
  }
  // A call that ended, or whose request did, waits for no answer any more.
  engine.setState((current) =>
    changed(current, (asked, activity) => {
      const waits = current.isLoading && activity.status === 'in_progress';
      return settledAnswer(asked, answer, delivery, waits);
    }),
  );
}
