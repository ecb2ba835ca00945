import * as Collapsible from '@radix-ui/react-collapsible';
import { ChevronRight, ShieldCheck, ShieldQuestion, ShieldX, Wrench } from 'lucide-react';
import { memo, useEffect, useMemo, useRef } from 'react';

import type { ToolActivity, ToolStatus } from '../../core/chat';
import { activityTime } from './times';
import { showToolValue, toolSections } from './toolValue';

const STATUS_LABEL: Record<ToolStatus, string> = {
  in_progress: 'RUNNING',
  complete: 'DONE',
  error: 'ERROR',
};

function ToolValue({ value }: { value: unknown }) {
  const shown = showToolValue(value);
  return (
    <pre className={shown.isJson ? 'tool-value tool-value--json' : 'tool-value'}>{shown.text}</pre>
  );
}

/** The user's answer to a tool call that asks permission; true allows it. */
export type AnswerConfirmation = (activityId: string, allow: boolean) => void;

/**
 * The question of a call that waits for the user, then the answer the agent
 * took. An answer that did not reach the agent says why and leaves the
 * buttons, to answer again; while one is on its way the buttons do nothing.
 * A keyboard user who answered keeps the focus on the answer, since the
 * button pressed goes away.
 */
function PermissionRequest({
  activity,
  onAnswer,
}: {
  activity: ToolActivity;
  onAnswer: AnswerConfirmation;
}) {
  const group = useRef<HTMLDivElement>(null);
  const choice = useRef<HTMLParagraphElement>(null);
  const hadFocus = useRef(false);
  const answer = activity.confirmation?.answer ?? null;
  const sending = activity.confirmation?.sending !== undefined;
  const undelivered = activity.confirmation?.undelivered;

  useEffect(() => {
    if (answer !== null && hadFocus.current) choice.current?.focus();
  }, [answer]);

  if (answer !== null) {
    const allowed = answer === 'allowed';
    const waiting = activity.status === 'in_progress';
    return (
      <p ref={choice} className="tool-confirm__choice" data-answer={answer} tabIndex={-1}>
        {allowed ? <ShieldCheck size={14} aria-hidden /> : <ShieldX size={14} aria-hidden />}
        {allowed ? 'You allowed this.' : 'You denied this.'}
        {waiting && <span className="tool-confirm__waiting">Waiting for the tool...</span>}
      </p>
    );
  }
  // An answer still on its way when the call ended: there is nothing left to ask.
  if (activity.status !== 'in_progress') return null;
  const answerWith = (allow: boolean) => {
    if (sending) return;
    hadFocus.current = group.current?.contains(document.activeElement) ?? false;
    onAnswer(activity.id, allow);
  };
  const titleId = `${activity.id}-ask`;
  return (
    <div ref={group} className="tool-confirm" role="group" aria-labelledby={titleId}>
      <p id={titleId} className="tool-confirm__ask">
        <ShieldQuestion size={14} aria-hidden />
        <span>
          Quenvar wants to run <strong>{activity.name}</strong>
        </span>
      </p>
      {activity.input !== null && activity.input !== undefined && (
        <ToolValue value={activity.input} />
      )}
      {undelivered !== undefined && (
        <p className="tool-confirm__undelivered" role="alert">
          Your answer did not reach the assistant: {undelivered}
        </p>
      )}
      <div className="tool-confirm__actions">
        <button
          type="button"
          className="button button--primary button--compact spot"
          aria-disabled={sending}
          onClick={() => answerWith(true)}
        >
          Allow
        </button>
        <button
          type="button"
          className="button button--compact spot"
          aria-disabled={sending}
          onClick={() => answerWith(false)}
        >
          Deny
        </button>
      </div>
    </div>
  );
}

const ToolActivityRow = memo(function ToolActivityRow({
  activity,
  onAnswer,
}: {
  activity: ToolActivity;
  onAnswer: AnswerConfirmation;
}) {
  const time = activity.endedAt ?? activity.startedAt;
  const sections = toolSections(activity);
  return (
    <li className="tool-frame" data-status={activity.status}>
      {activity.status === 'in_progress' && <span className="tool-frame__sweep" aria-hidden />}
      <Collapsible.Root className="tool-row">
        <Collapsible.Trigger className="tool-row__summary spot" disabled={sections.length === 0}>
          <ChevronRight className="tool-row__chevron" size={14} aria-hidden />
          <span className="status-badge" data-status={activity.status}>
            {STATUS_LABEL[activity.status]}
          </span>
          <span className="tool-row__name">{activity.name}</span>
          {activity.error && <span className="status-badge status-badge--error">Error</span>}
          <time className="tool-row__time" dateTime={new Date(time).toISOString()}>
            {activityTime(time)}
          </time>
        </Collapsible.Trigger>
        <Collapsible.Content className="tool-row__details">
          {sections.map((section) => (
            <section
              key={section.label}
              className={
                section.label === 'Error' ? 'tool-section tool-section--error' : 'tool-section'
              }
            >
              <h4 className="tool-section__label">{section.label}</h4>
              <ToolValue value={section.value} />
            </section>
          ))}
        </Collapsible.Content>
      </Collapsible.Root>
      {activity.confirmation && <PermissionRequest activity={activity} onAnswer={onAnswer} />}
    </li>
  );
});

/** The agent's tool calls for the current question, oldest first. */
export const ToolActivityList = memo(function ToolActivityList({
  activities,
  onAnswer,
}: {
  activities: ToolActivity[];
  onAnswer: AnswerConfirmation;
}) {
  const ordered = useMemo(
    () => [...activities].sort((a, b) => a.startedAt - b.startedAt),
    [activities],
  );
  return (
    <section className="tool-activity" aria-label="Tool activity">
      <h3 className="section-title">
        <Wrench size={13} aria-hidden />
        Tool activity
      </h3>
      <ul className="tool-activity__list">
        {ordered.map((activity) => (
          <ToolActivityRow key={activity.id} activity={activity} onAnswer={onAnswer} />
        ))}
      </ul>
    </section>
  );
});
