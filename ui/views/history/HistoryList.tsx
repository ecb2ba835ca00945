import { MessagesSquare } from 'lucide-react';
import { memo, type CSSProperties, type Ref } from 'react';

import type { Conversation } from '../../core/conversations';
import type { DayGroup } from '../../core/history';
import { ScrollArea } from '../ui/ScrollArea';
import { HistoryRow } from './HistoryRow';

/** Why the list shows no rows: an empty store, or a search that matches none. */
export type EmptyReason = 'store' | 'search' | null;

interface HistoryListProps {
  /** The groups to render: the matches, or while none match the rows last shown. */
  groups: DayGroup[];
  empty: EmptyReason;
  /** The rows are kept hidden, since nothing matches. */
  kept: boolean;
  /** More matches than rendered: the sentinel reveals them as it scrolls into view. */
  more: boolean;
  sentinelRef: Ref<HTMLDivElement>;
  sentinelStyle: CSSProperties;
  listStyle: CSSProperties;
  loadingId: string | null;
  currentConversationId: string | null;
  onPick: (conversation: Conversation) => void;
  onDelete: (id: string) => void;
}

function EmptyState({ title, text }: { title: string; text: string }) {
  return (
    <div className="empty-state">
      <MessagesSquare size={22} aria-hidden />
      <p className="empty-state__title">{title}</p>
      <p className="empty-state__text">{text}</p>
    </div>
  );
}

/**
 * The history browser's rows by day, or why there are none. Memoised: a
 * keystroke that leaves the matches as they were does not render it.
 *
 * The rows are hidden and shown without a style of theirs changing (their
 * container's height and clip; their buttons out of the tab order): `inert`,
 * `visibility`, or a sibling coming and going before or after them, would
 * make WebKit restyle every row, a few milliseconds a keystroke. So the empty
 * state has a place of its own and the sentinel stays.
 */
export const HistoryList = memo(function HistoryList({
  groups,
  empty,
  kept,
  more,
  sentinelRef,
  sentinelStyle,
  listStyle,
  loadingId,
  currentConversationId,
  onPick,
  onDelete,
}: HistoryListProps) {
  return (
    <ScrollArea className="history-scroll">
      <div className="history-groups" style={listStyle}>
        <div className="history-empty">
          {empty === 'store' && (
            <EmptyState
              title="No conversations yet"
              text="Start chatting to see your history here"
            />
          )}
          {empty === 'search' && (
            <EmptyState
              title="No conversations match your search"
              text="Try a different search term"
            />
          )}
        </div>
        <div className="history-days" data-kept={kept || undefined} aria-hidden={kept || undefined}>
          {groups.map((group) => (
            <section
              key={group.key}
              className="history-group"
              aria-label={group.heading ?? 'Today'}
            >
              {group.heading && <h3 className="history-group__heading">{group.heading}</h3>}
              <ul className="history-list">
                {group.entries.map((entry) => (
                  <HistoryRow
                    key={entry.conversation.id}
                    entry={entry}
                    loading={loadingId === entry.conversation.id}
                    current={entry.conversation.id === currentConversationId}
                    tabbable={!kept}
                    onPick={onPick}
                    onDelete={onDelete}
                  />
                ))}
              </ul>
            </section>
          ))}
        </div>
        <div ref={more ? sentinelRef : undefined} className="history-more" style={sentinelStyle} />
      </div>
    </ScrollArea>
  );
});
