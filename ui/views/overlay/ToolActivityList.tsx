import * as Collapsible from '@radix-ui/react-collapsible';
import { ChevronRight, Wrench } from 'lucide-react';
import { memo, useMemo } from 'react';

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

const ToolActivityRow = memo(function ToolActivityRow({ activity }: { activity: ToolActivity }) {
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
    </li>
  );
});

/** The agent's tool calls for the current question, oldest first. */
export const ToolActivityList = memo(function ToolActivityList({
  activities,
}: {
  activities: ToolActivity[];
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
          <ToolActivityRow key={activity.id} activity={activity} />
        ))}
      </ul>
    </section>
  );
});
