import { memo, useCallback, useEffect, useMemo, useRef, useState } from 'react';

import { removeConversation } from '../../core/chat';
import type { Conversation } from '../../core/conversations';
import { historySearch, loadHistory, type HistoryEntry } from '../../core/history';
import { PICK_LOADING_MS } from '../overlay/RecentConversations';
import { MeetingsStrip } from '../notes/MeetingsStrip';
import { DockedPanel } from '../ui/DockedPanel';
import { HistoryContent } from './HistoryContent';

export interface FullChatHistoryProps {
  isOpen: boolean;
  onClose: () => void;
  onSelectConversation: (conversation: Conversation) => void;
  onNewConversation: () => void;
  /** Its row is highlighted; null for none. */
  currentConversationId: string | null;
  /** Opens a stored meeting's notes; no meetings are listed when absent. */
  onOpenMeeting?: (meetingId: string) => void;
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
  onOpenMeeting,
}: FullChatHistoryProps) {
  const [entries, setEntries] = useState<HistoryEntry[]>([]);
  // Kept across openings while the overlay page lives.
  const searchText = useRef('');
  const [loadingId, setLoadingId] = useState<string | null>(null);
  const [wasOpen, setWasOpen] = useState(false);
  // One search per opening's entries: it remembers what each search text
  // matched, so a keystroke narrows the last matches or finds them known.
  const search = useMemo(() => historySearch(entries), [entries]);

  // Each opening reads the store afresh (and summarises it again when its
  // text changed since the last opening), in the render that opens the
  // panel, so it shows complete at once and keystrokes reuse the summaries.
  if (isOpen !== wasOpen) {
    setWasOpen(isOpen);
    if (isOpen) setEntries(loadHistory());
  }

  useEffect(() => {
    if (loadingId === null) return;
    const done = setTimeout(() => setLoadingId(null), PICK_LOADING_MS);
    return () => clearTimeout(done);
  }, [loadingId]);

  const rememberSearch = useCallback((text: string) => {
    searchText.current = text;
  }, []);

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

  const startNew = useCallback(() => {
    onNewConversation();
    onClose();
  }, [onNewConversation, onClose]);

  return (
    <DockedPanel
      open={isOpen}
      onOpenChange={(open) => open || onClose()}
      className="history-panel"
      aria-label="Conversation History"
      // It opens as the recent panel closes, which may move the focus: that
      // must not close this one.
      onFocusOutside={(event) => event.preventDefault()}
    >
      <HistoryContent
        entries={entries}
        search={search}
        // Read when the content mounts, as the panel opens; a keystroke
        // renders only the content.
        initialSearch={searchText.current}
        onSearchChange={rememberSearch}
        loadingId={loadingId}
        currentConversationId={currentConversationId}
        onPick={pick}
        onDelete={remove}
        onNewChat={startNew}
        meetings={onOpenMeeting && <MeetingsStrip onOpen={onOpenMeeting} />}
      />
    </DockedPanel>
  );
});
