import * as Popover from '@radix-ui/react-popover';
import { History, LayoutList, MessagesSquare, SquarePen, Trash } from 'lucide-react';
import { memo, useEffect, useState, type RefObject } from 'react';

import { announceNewConversation, pickConversation, removeConversation } from '../../core/chat';
import type { Conversation } from '../../core/conversations';
import { loadConversationsNewestFirst, updatedTime, warmHistory } from '../../core/history';
import { EmptyState } from '../ui/EmptyState';
import { IconButton } from '../ui/IconButton';
import { Panel, PanelHeader } from '../ui/Panel';
import { ScrollArea } from '../ui/ScrollArea';
import { Spinner } from '../ui/Spinner';

export const RECENT_COUNT = 5;
/** How long a picked row shows that its conversation is loading. */
export const PICK_LOADING_MS = 2000;

interface RecentConversationsProps {
  anchor: RefObject<HTMLElement | null>;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onViewAll: () => void;
}

interface RowProps {
  conversation: Conversation;
  loading: boolean;
  onPick: () => void;
  onDelete: () => void;
}

function RecentRow({ conversation, loading, onPick, onDelete }: RowProps) {
  return (
    <li className="recent-row spot">
      <button type="button" className="recent-row__pick" onClick={onPick}>
        <span className="recent-row__title">{conversation.title}</span>
        <span className="recent-row__meta">
          {loading ? (
            <>
              <Spinner size={12} />
              Loading...
            </>
          ) : (
            <>
              {updatedTime(conversation.updatedAt)}
              <span>• {conversation.messages.length} messages</span>
            </>
          )}
        </span>
      </button>
      <IconButton
        variant="ghost"
        className="recent-row__delete"
        label="Delete conversation"
        onClick={onDelete}
      >
        <Trash size={14} />
      </IconButton>
    </li>
  );
}

/** The button and panel with the five conversations updated last. */
export const RecentConversations = memo(function RecentConversations({
  anchor,
  open,
  onOpenChange,
  onViewAll,
}: RecentConversationsProps) {
  const [conversations, setConversations] = useState<Conversation[]>([]);
  const [loadingId, setLoadingId] = useState<string | null>(null);
  // Set when "View All" closes the panel: the browser opens in its place.
  const [handedOver, setHandedOver] = useState(false);

  useEffect(() => {
    if (loadingId === null) return;
    const done = setTimeout(() => setLoadingId(null), PICK_LOADING_MS);
    return () => clearTimeout(done);
  }, [loadingId]);

  const changeOpen = (next: boolean) => {
    // Read afresh each time the panel opens (parsed again only when the
    // stored text changed); deleting a row does not refill the list.
    if (next) {
      setHandedOver(false);
      setConversations(loadConversationsNewestFirst().slice(0, RECENT_COUNT));
      // "View All" is a click away: have its summaries ready.
      warmHistory();
    }
    onOpenChange(next);
  };

  const pick = (conversation: Conversation) => {
    pickConversation(conversation);
    onOpenChange(false);
    setLoadingId(conversation.id);
  };

  const remove = (id: string) => {
    removeConversation(id);
    setConversations((list) => list.filter((conversation) => conversation.id !== id));
  };

  return (
    <Popover.Root open={open} onOpenChange={changeOpen}>
      <Popover.Trigger asChild>
        <IconButton label="View All Chat History">
          <History size={18} />
        </IconButton>
      </Popover.Trigger>
      <Panel
        anchor={anchor}
        className="recent-panel"
        aria-label="Recent Conversations"
        // Handed over, it leaves at once (see panels.css) and leaves the focus
        // where the browser put it, in its search field.
        data-handover={handedOver || undefined}
        onCloseAutoFocus={(event) => {
          if (handedOver) event.preventDefault();
        }}
      >
        <PanelHeader
          icon={<MessagesSquare size={15} />}
          title="Recent Conversations"
          subtitle="Your recent conversation history"
          actions={
            <>
              <button
                type="button"
                className="button button--compact spot"
                title="View all conversations"
                onClick={() => {
                  setHandedOver(true);
                  onOpenChange(false);
                  onViewAll();
                }}
              >
                <LayoutList size={14} aria-hidden />
                View All
              </button>
              <button
                type="button"
                className="button button--primary button--compact spot"
                title="Start new chat"
                onClick={() => {
                  announceNewConversation();
                  onOpenChange(false);
                }}
              >
                <SquarePen size={14} aria-hidden />
                New Chat
              </button>
            </>
          }
        />
        {conversations.length === 0 ? (
          <EmptyState
            icon={<MessagesSquare size={22} aria-hidden />}
            title="No conversations yet"
            text="Start chatting to see your history here"
          />
        ) : (
          <ScrollArea className="panel-scroll">
            <ul className="recent-list">
              {conversations.map((conversation) => (
                <RecentRow
                  key={conversation.id}
                  conversation={conversation}
                  loading={loadingId === conversation.id}
                  onPick={() => pick(conversation)}
                  onDelete={() => remove(conversation.id)}
                />
              ))}
            </ul>
          </ScrollArea>
        )}
      </Panel>
    </Popover.Root>
  );
});
