import { MessagesSquare } from 'lucide-react';
import { memo, type CSSProperties, type Ref } from 'react';

import type { Conversation } from '../../core/conversations';
import type { DayGroup } from '../../core/history';
import { EmptyState } from '../ui/EmptyState';
import { ScrollArea } from '../ui/ScrollArea';
import { HistoryRow } from './HistoryRow';

/** What the empty state says for each reason the list has no rows. */
const EMPTY_STATES = {
  store: { title: 'No conversations yet', text: 'Start chatting to see your history here' },
  search: { title: 'No conversations match your search', text: 'Try a different search term' },
};

/** Why the list shows no rows: an empty store, or a search that matches none. */
export type EmptyReason = keyof typeof EMPTY_STATES | null;

interface HistoryListProps {
  /** The groups to render: the matches, or while none match the rows last shown. */
  groups: DayGroup[];
  /** Set while no row matches: the empty state then covers the rows. */
  empty: EmptyReason;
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

/**
 * The history browser's rows by day, or why there are none. Memoised: a
 * keystroke that leaves the matches as they were does not render it.
 *
 * The empty state covers the list rather than replacing it: the rows kept
 * while nothing matches stay laid out and painted beneath it, out of the tab
 * order and hidden from assistive technology. Hiding them any other
 * way costs a keystroke that empties the list, and the one that brings them
 * back, a few milliseconds each: `inert` and `visibility` make WebKit restyle
 * every row, a sibling coming or going beside them does too, and a list that
 * stops overflowing loses its scrolling layers, which the next one builds and
 * paints anew.
 */
export const HistoryList = memo(function HistoryList({
  groups,
  empty,
  more,
  sentinelRef,
  sentinelStyle,
  listStyle,
  loadingId,
  currentConversationId,
  onPick,
  onDelete,
}: HistoryListProps) {
  const covered = empty !== null;
  return (
    <div className="history-body">
      <ScrollArea className="history-scroll">
        <div className="history-groups" style={listStyle}>
          <div className="history-days" aria-hidden={covered || undefined}>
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
                      tabbable={!covered}
                      onPick={onPick}
                      onDelete={onDelete}
                    />
                  ))}
                </ul>
              </section>
            ))}
          </div>
          <div
            ref={more ? sentinelRef : undefined}
            className="history-more"
            style={sentinelStyle}
          />
        </div>
      </ScrollArea>
      <div className="history-cover" data-shown={covered || undefined}>
        {empty && (
          <EmptyState icon={<MessagesSquare size={22} aria-hidden />} {...EMPTY_STATES[empty]} />
        )}
      </div>
    </div>
  );
});
