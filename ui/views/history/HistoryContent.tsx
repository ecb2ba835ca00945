import { History, Search, SquarePen } from 'lucide-react';
import { memo, useMemo, useState, type ReactNode } from 'react';

import type { Conversation } from '../../core/conversations';
import { groupByDay, type DayGroup, type HistoryEntry } from '../../core/history';
import { HistoryList, type EmptyReason } from './HistoryList';
import { useRevealOnScroll } from './useRevealOnScroll';

interface HistoryContentProps {
  /** Every stored conversation of this opening, newest first. */
  entries: HistoryEntry[];
  /** The entries a search text matches. */
  search: (searchText: string) => HistoryEntry[];
  /** The search text when the panel opens. */
  initialSearch: string;
  onSearchChange: (searchText: string) => void;
  loadingId: string | null;
  currentConversationId: string | null;
  onPick: (conversation: Conversation) => void;
  onDelete: (id: string) => void;
  onNewChat: () => void;
  /** Between the header and the list: the stored meetings. */
  meetings?: ReactNode;
}

/**
 * The history browser's header, its search and its list. Mounted with each
 * opening; the search text is its own state, so a keystroke renders this and
 * not the panel around it.
 */
export const HistoryContent = memo(function HistoryContent({
  entries,
  search,
  initialSearch,
  onSearchChange,
  loadingId,
  currentConversationId,
  onPick,
  onDelete,
  onNewChat,
  meetings,
}: HistoryContentProps) {
  const [searchText, setSearchText] = useState(initialSearch);
  const matches = useMemo(() => search(searchText), [search, searchText]);
  const { shown, more, reset, sentinelRef, sentinelStyle, listStyle } = useRevealOnScroll(
    matches.length,
  );
  const groups = useMemo(() => groupByDay(matches.slice(0, shown)), [matches, shown]);
  // While no conversation matches, the rows last shown stay rendered, laid out
  // and painted beneath the empty state: erasing the letter that emptied the
  // list (a slip and its correction) then uncovers them, where building them
  // anew costs a frame.
  const [keptGroups, setKeptGroups] = useState<DayGroup[]>([]);
  if (groups.length > 0 && groups !== keptGroups) setKeptGroups(groups);
  const noneMatch = groups.length === 0;

  let empty: EmptyReason = null;
  if (entries.length === 0) empty = 'store';
  else if (noneMatch) empty = 'search';

  return (
    <>
      {/* The subtitle runs under the whole row: beside the search field it
          would wrap. */}
      <header className="header header--panel history-header">
        <span className="header__icon">
          <History size={15} />
        </span>
        <h2 className="header__title history-header__title">All Conversations</h2>
        <div className="header__actions">
          <label className="history-search">
            <Search size={14} aria-hidden />
            <input
              type="text"
              placeholder="Search conversations..."
              aria-label="Search conversations"
              value={searchText}
              onChange={(event) => {
                setSearchText(event.target.value);
                onSearchChange(event.target.value);
                reset();
              }}
            />
          </label>
          <button
            type="button"
            className="button button--primary button--compact spot"
            onClick={onNewChat}
          >
            <SquarePen size={14} aria-hidden />
            New Chat
          </button>
        </div>
        <p className="header__subtitle history-header__subtitle">
          Browse and search through all your conversations
        </p>
      </header>
      {meetings}
      <HistoryList
        groups={noneMatch ? keptGroups : groups}
        empty={empty}
        more={more}
        sentinelRef={sentinelRef}
        sentinelStyle={sentinelStyle}
        listStyle={listStyle}
        loadingId={loadingId}
        currentConversationId={currentConversationId}
        onPick={onPick}
        onDelete={onDelete}
      />
    </>
  );
});
