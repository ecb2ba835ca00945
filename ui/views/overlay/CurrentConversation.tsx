import * as Popover from '@radix-ui/react-popover';
import { ChevronUp, Image, MessageSquare, SquarePen } from 'lucide-react';
import { memo, type RefObject } from 'react';

import type { ChatMessage, MessageAttachment } from '../../core/conversations';
import { formatFileSize } from '../../core/files';
import { Markdown } from '../markdown/LazyMarkdown';
import { IconButton } from '../ui/IconButton';
import { Panel, PanelHeader } from '../ui/Panel';
import { ScrollArea } from '../ui/ScrollArea';
import { conversationSummary } from './conversationSummary';
import { clockTime } from './times';

interface CurrentConversationProps {
  anchor: RefObject<HTMLElement | null>;
  messages: ChatMessage[];
  /** The button shows only with messages and while no question runs. */
  showButton: boolean;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onNewChat: () => void;
}

function AttachmentList({ attachments }: { attachments: MessageAttachment[] }) {
  return (
    <ul className="message__attachments" aria-label="Attached images">
      {attachments.map((attachment, index) => (
        <li key={index} className="message__attachment">
          <Image size={12} aria-hidden />
          <span className="message__attachment-name">{attachment.name}</span>
          <span className="message__attachment-size">{formatFileSize(attachment.size)}</span>
        </li>
      ))}
    </ul>
  );
}

function MessageView({ message }: { message: ChatMessage }) {
  const mine = message.role === 'user';
  return (
    <article className="message" data-role={mine ? 'user' : 'assistant'}>
      <header className="message__meta">
        <span className="message__author">{mine ? 'You' : 'AI'}</span>
        <time dateTime={new Date(message.timestamp).toISOString()}>
          {clockTime(message.timestamp)}
        </time>
      </header>
      <Markdown text={message.content} />
      {mine && message.attachments && message.attachments.length > 0 && (
        <AttachmentList attachments={message.attachments} />
      )}
    </article>
  );
}

/** The button in the question box and the panel with the current conversation's messages. */
export const CurrentConversation = memo(function CurrentConversation(
  props: CurrentConversationProps,
) {
  const { anchor, messages, showButton, open, onOpenChange, onNewChat } = props;
  const summary = conversationSummary(messages);
  return (
    <Popover.Root open={open && messages.length > 0} onOpenChange={onOpenChange}>
      {showButton && (
        <Popover.Trigger
          className="chip-button conversation-button spot"
          aria-label="View Current Conversation"
        >
          <span className="conversation-button__count">{messages.length}</span>
          <MessageSquare size={14} aria-hidden />
        </Popover.Trigger>
      )}
      <Panel anchor={anchor} className="conversation-panel" aria-label="Current Conversation">
        <PanelHeader
          icon={<MessageSquare size={15} />}
          title="Current Conversation"
          subtitle={`${messages.length} messages in this conversation`}
          actions={
            <>
              <button
                type="button"
                className="button button--compact spot"
                onClick={() => {
                  onNewChat();
                  onOpenChange(false);
                }}
              >
                <SquarePen size={14} aria-hidden />
                New Chat
              </button>
              <IconButton variant="ghost" label="Close" onClick={() => onOpenChange(false)}>
                <ChevronUp size={16} />
              </IconButton>
            </>
          }
        />
        {summary && <p className="conversation-panel__summary">{summary}</p>}
        <ScrollArea className="panel-scroll">
          <div className="message-list">
            {[...messages].reverse().map((message) => (
              <MessageView key={message.id} message={message} />
            ))}
          </div>
        </ScrollArea>
      </Panel>
    </Popover.Root>
  );
});
