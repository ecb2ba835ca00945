import * as Popover from '@radix-ui/react-popover';
import { History, MessagesSquare, Search, SquarePen } from 'lucide-react';
import { memo, useCallback, useEffect, useMemo, useState, type RefObject } from 'react';

import { removeConversation } from '../../core/chat';
import type { Conversation } from '../../core/conversations';
import { groupByDay, historySearch, loadHistory, type HistoryEntry } from '../../core/history';
import { PICK_LOADING_MS } from '../overlay/RecentConversations';
import { Panel } from '../ui/Panel';
import { ScrollArea } from '../ui/ScrollArea';
import { HistoryRow } from './HistoryRow';
import { useRevealOnScroll } from './useRevealOnScroll';

export interface FullChatHistoryProps {
  isOpen: boolean;
  onClose: () => void;
  onSelectConversation: (conversation: Conversation) => void;
  onNewConversation: () => void;
  /** Its row is highlighted; null for none. */
  currentConversationId: string | null;
  /** The bar: the browser drops below it at its full width. */
  anchor?: RefObject<HTMLElement | null>;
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
 * Every stored conversation by day, with search, summaries, and the means to
 * reopen, delete or start one. The window's height follows `isOpen` through
 * the overlay, which owns it.
 */
export const FullChatHistory = memo(function FullChatHistory({
  isOpen,
  onClose,
  onSelectConversation,
  onNewConversation,
  currentConversationId,
  anchor,
}: FullChatHistoryProps) {
  const [entries, setEntries] = useState<HistoryEntry[]>([]);
  // Kept across openings while the overlay page lives.
  const [searchText, setSearchText] = useState('');
  const [loadingId, setLoadingId] = useState<string | null>(null);
  const [wasOpen, setWasOpen] = useState(false);
  // One search per opening's entries: it remembers what each search text
  // matched, so a keystroke narrows the last matches or finds them known.
  const search = useMemo(() => historySearch(entries), [entries]);
  const matches = useMemo(() => search(searchText), [search, searchText]);
  const { shown, more, reset, sentinelRef, sentinelStyle, listStyle } = useRevealOnScroll(
    matches.length,
  );

  // Each opening reads the store afresh (and summarises it again when its
  // text changed since the last opening), in the render that opens the
  // panel, so it shows complete at once and keystrokes reuse the summaries.
  if (isOpen !== wasOpen) {
    setWasOpen(isOpen);
    if (isOpen) {
      setEntries(loadHistory());
      reset();
    }
  }

  useEffect(() => {
    if (loadingId === null) return;
    const done = setTimeout(() => setLoadingId(null), PICK_LOADING_MS);
    return () => clearTimeout(done);
  }, [loadingId]);

  const groups = useMemo(() => groupByDay(matches.slice(0, shown)), [matches, shown]);

  const pick = useCallback(
    (conversation: Conversation) => {
      setLoadingId(conversation.id);
      onSelectConversation(conversation);
      onClose();
    },
    [onSelectConversation, onClose],
  );

  const remove = useCallback((id: string) => {
    removeConversation(id);
    setEntries((list) => list.filter((entry) => entry.conversation.id !== id));
  }, []);

  const startNew = () => {
    onNewConversation();
    onClose();
  };

  let content;
  if (entries.length === 0) {
    content = (
      <EmptyState title="No conversations yet" text="Start chatting to see your history here" />
    );
  } else if (groups.length === 0) {
    content = (
      <EmptyState title="No conversations match your search" text="Try a different search term" />
    );
  } else {
    content = groups.map((group) => (
      <section key={group.key} className="history-group" aria-label={group.heading ?? 'Today'}>
        {group.heading && <h3 className="history-group__heading">{group.heading}</h3>}
        <ul className="history-list">
          {group.entries.map((entry) => (
            <HistoryRow
              key={entry.conversation.id}
              entry={entry}
              loading={loadingId === entry.conversation.id}
              current={entry.conversation.id === currentConversationId}
              onPick={pick}
              onDelete={remove}
            />
          ))}
        </ul>
      </section>
    ));
  }

  return (
    <Popover.Root open={isOpen} onOpenChange={(open) => open || onClose()}>
      <Panel
        anchor={anchor}
        className="history-panel"
        aria-label="Conversation History"
        // It opens as the recent panel closes and hands the focus back to its
        // button: that focus move must not close this one.
        onFocusOutside={(event) => event.preventDefault()}
      >
        {/* The subtitle runs under the whole row: beside the search field it
            would wrap. */}
        <header className="panel-header history-header">
          <span className="panel-header__icon">
            <History size={15} />
          </span>
          <h2 className="panel-title history-header__title">All Conversations</h2>
          <div className="panel-header__actions">
            <label className="history-search">
              <Search size={14} aria-hidden />
              <input
                type="text"
                placeholder="Search conversations..."
                aria-label="Search conversations"
                value={searchText}
                onChange={(event) => {
                  setSearchText(event.target.value);
                  reset();
                }}
              />
            </label>
            <button
              type="button"
              className="pill-button pill-button--primary spot"
              onClick={startNew}
            >
              <SquarePen size={14} aria-hidden />
              New Chat
            </button>
          </div>
          <p className="panel-subtitle history-header__subtitle">
            Browse and search through all your conversations
          </p>
        </header>
        <ScrollArea className="history-scroll">
          <div className="history-groups" style={listStyle}>
            {content}
            {more && <div ref={sentinelRef} className="history-more" style={sentinelStyle} />}
          </div>
        </ScrollArea>
      </Panel>
    </Popover.Root>
  );
});
