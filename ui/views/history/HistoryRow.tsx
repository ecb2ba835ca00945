import { memo, useMemo } from 'react';

import type { Conversation } from '../../core/conversations';
import { updatedTime, type HistoryEntry } from '../../core/history';
import { conversationCost, formatCost, loadPriceTable } from '../../core/usage';
import { IconButton } from '../ui/IconButton';
import { Spinner } from '../ui/Spinner';

// Lucide's calendar and trash-2, each drawn as one path.
const CALENDAR =
  'M8 2v3M16 2v3M5 3h14a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2ZM3 9h18';
const TRASH =
  'M10 11v6M14 11v6M19 6v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V6M3 6h18M8 6V4a2 2 0 0 1 2-2h4a2 2 0 0 1 2 2v2';

function RowIcon({ path, size }: { path: string; size: number }) {
  return (
    <svg className="history-icon" width={size} height={size} viewBox="0 0 24 24" aria-hidden>
      <path d={path} />
    </svg>
  );
}

/** Outline sections shown as tags; the rest are counted. */
export const SHOWN_SECTIONS = 3;

interface HistoryRowProps {
  entry: HistoryEntry;
  loading: boolean;
  current: boolean;
  /** False while the row is kept hidden: out of the tab order. */
  tabbable: boolean;
  onPick: (conversation: Conversation) => void;
  onDelete: (id: string) => void;
}

/**
 * One conversation: its title, summary, outline and when it was last
 * updated. Memoised on its entry, which lives for one opening, so a keystroke
 * in the search field renders only the rows it adds.
 */
export const HistoryRow = memo(function HistoryRow({
  entry,
  loading,
  current,
  tabbable,
  onPick,
  onDelete,
}: HistoryRowProps) {
  const tabIndex = tabbable ? undefined : -1;
  const { conversation, summary } = entry;
  const sections = summary.chatOutline;
  const hidden = sections.length - SHOWN_SECTIONS;
  const cost = useMemo(
    () => formatCost(conversationCost(conversation, loadPriceTable())),
    [conversation],
  );
  return (
    <li
      className={['history-row', 'spot', current && 'history-row--current']
        .filter(Boolean)
        .join(' ')}
    >
      {/* The delete button sits beside the row's button, not inside it: a
          button cannot hold another. */}
      <button
        type="button"
        className="history-row__pick"
        aria-current={current || undefined}
        tabIndex={tabIndex}
        onClick={() => onPick(conversation)}
      >
        <span className="history-row__heading">
          <span className="history-row__title">{conversation.title}</span>
          {loading && (
            <span className="history-row__loading">
              <Spinner size={12} />
              Loading...
            </span>
          )}
        </span>
        <span className="history-row__summary">{summary.oneSentenceSummary}</span>
        {sections.length > 0 && (
          <span className="history-row__tags">
            {sections.slice(0, SHOWN_SECTIONS).map((section, index) => (
              <span key={index} className="history-tag">
                {section.title}
              </span>
            ))}
            {hidden > 0 && <span className="history-row__more">+{hidden} more sections</span>}
          </span>
        )}
        <span className="history-row__meta">
          <RowIcon path={CALENDAR} size={12} />
          <time dateTime={new Date(conversation.updatedAt).toISOString()}>
            {updatedTime(conversation.updatedAt)}
          </time>
          <span aria-hidden>•</span>
          <span>{conversation.messages.length} messages</span>
          <span aria-hidden>•</span>
          <span>{sections.length} sections</span>
          <span aria-hidden>•</span>
          <span className="history-row__cost" title="What the answers of this conversation cost">
            {cost}
          </span>
        </span>
      </button>
      <IconButton
        variant="ghost"
        className="history-row__delete"
        label="Delete conversation"
        tabIndex={tabIndex}
        onClick={(event) => {
          event.stopPropagation();
          onDelete(conversation.id);
        }}
      >
        <RowIcon path={TRASH} size={14} />
      </IconButton>
    </li>
  );
});
