import * as Popover from '@radix-ui/react-popover';
import { Check, ChevronUp, Eraser, NotebookPen, Paperclip, ScrollText } from 'lucide-react';
import { memo, useLayoutEffect, useRef, type ReactNode, type RefObject } from 'react';

import { healthSummary, type MeetingHealth } from '../../core/meeting/health';
import { clockTime, transcriptText } from '../../core/meeting/request';
import type { TranscriptLine } from '../../core/meeting/transcript';
import { CopyButton } from '../ui/CopyButton';
import { IconButton } from '../ui/IconButton';
import { Panel, PanelHeader } from '../ui/Panel';
import { ScrollArea } from '../ui/ScrollArea';
import './meeting.css';

interface TranscriptPanelProps {
  anchor: RefObject<HTMLElement | null>;
  lines: readonly TranscriptLine[];
  listening: boolean;
  /** A transcription that failed while listening, or null. */
  problem: string | null;
  /** What became of the utterances heard since listening began. */
  health: MeetingHealth;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onClear: () => void;
  /** The transcript goes with questions. */
  attached: boolean;
  onAttachedChange: (attached: boolean) => void;
  /** Writes notes from the whole transcript; no button when absent. */
  onWriteNotes?: () => void;
  /** Below the lines: the user's own notes. */
  footer?: ReactNode;
}

/** Within this many pixels of the end the list counts as read to the bottom. */
const BOTTOM_SLACK = 24;

/** Keeps the newest line in view, unless the user scrolled up to read. */
function useStickToBottom(count: number) {
  const viewport = useRef<HTMLDivElement>(null);
  const atBottom = useRef(true);
  useLayoutEffect(() => {
    const element = viewport.current;
    if (!element) return;
    const onScroll = () => {
      atBottom.current =
        element.scrollHeight - element.scrollTop - element.clientHeight <= BOTTOM_SLACK;
    };
    element.addEventListener('scroll', onScroll);
    return () => element.removeEventListener('scroll', onScroll);
  });
  useLayoutEffect(() => {
    const element = viewport.current;
    if (element && atBottom.current) element.scrollTop = element.scrollHeight;
  }, [count]);
  return viewport;
}

function pillTitle(listening: boolean, health: MeetingHealth): string {
  if (!listening) return 'Show the meeting transcript';
  const counts = `Utterances: ${healthSummary(health)}.`;
  if (health.failure) return `Transcriptions are failing: ${health.failure.reason}. ${counts}`;
  return `The system's audio is being transcribed. ${counts} Show the transcript`;
}

/**
 * "Live" and, once anything was heard, how it goes: the lines transcribed,
 * and those failed or dropped when there are any; while failing, why in a
 * word or two.
 */
function LiveCounts({ health }: { health: MeetingHealth }) {
  const heard = health.transcribed + health.failed + health.dropped > 0;
  return (
    <>
      {health.failure ? health.failure.label : 'Live'}
      {heard && (
        <span className="meeting-indicator__counts">
          <span title="Transcribed">{health.transcribed}</span>
          {health.failed > 0 && (
            <span className="meeting-indicator__failed" title="Failed">
              {health.failed} failed
            </span>
          )}
          {health.dropped > 0 && <span title="Dropped as silence">{health.dropped} dropped</span>}
        </span>
      )}
    </>
  );
}

/**
 * The indicator in the bar (there while listening, or while lines remain) and
 * the transcript panel it opens.
 */
export const TranscriptPanel = memo(function TranscriptPanel(props: TranscriptPanelProps) {
  const { anchor, lines, listening, problem, open, onOpenChange, onClear } = props;
  const { attached, onAttachedChange, health, onWriteNotes, footer } = props;
  const viewport = useStickToBottom(open ? lines.length : -1);
  if (!listening && lines.length === 0) return null;
  const faltering = listening && health.failure !== null;
  return (
    <Popover.Root open={open} onOpenChange={onOpenChange}>
      <Popover.Trigger
        className={`chip-button meeting-indicator spot${listening ? ' is-live' : ''}${faltering ? ' is-faltering' : ''}`}
        aria-label="Meeting transcript"
        title={pillTitle(listening, health)}
      >
        <span className="meeting-indicator__dot" aria-hidden />
        {listening ? <LiveCounts health={health} /> : lines.length}
      </Popover.Trigger>
      <Panel anchor={anchor} className="transcript-panel" aria-label="Meeting Transcript">
        <PanelHeader
          icon={<ScrollText size={15} />}
          title="Meeting Transcript"
          subtitle={
            listening
              ? `Transcribing the system's audio · ${lines.length} lines`
              : `Not listening · ${lines.length} lines`
          }
          actions={
            <>
              <button
                type="button"
                className="button button--compact transcript-attach spot"
                aria-pressed={attached}
                title={
                  attached
                    ? 'The transcript goes with your questions. Press to stop sending it'
                    : 'Send the latest part of the transcript with your questions'
                }
                onClick={() => onAttachedChange(!attached)}
              >
                {attached ? <Check size={14} aria-hidden /> : <Paperclip size={14} aria-hidden />}
                Attach to questions
              </button>
              {onWriteNotes && (
                <button
                  type="button"
                  className="button button--compact spot"
                  disabled={lines.length === 0}
                  title="Write notes from the whole transcript"
                  onClick={onWriteNotes}
                >
                  <NotebookPen size={14} aria-hidden />
                  Write meeting notes
                </button>
              )}
              <CopyButton
                text={transcriptText(lines)}
                label="Copy transcript"
                copiedLabel="Copied"
                iconSize={15}
                disabled={lines.length === 0}
              />
              <IconButton
                variant="ghost"
                label="Clear transcript"
                disabled={lines.length === 0}
                onClick={onClear}
              >
                <Eraser size={15} />
              </IconButton>
              <IconButton variant="ghost" label="Close" onClick={() => onOpenChange(false)}>
                <ChevronUp size={16} />
              </IconButton>
            </>
          }
        />
        {problem && (
          <p className="transcript-panel__problem" role="status">
            {problem}
          </p>
        )}
        <ScrollArea className="panel-scroll" viewportRef={viewport}>
          {lines.length === 0 ? (
            <p className="transcript-panel__empty">Nothing heard yet.</p>
          ) : (
            <ol className="transcript-lines">
              {lines.map((line, index) => (
                <li
                  key={`${line.at}-${index}`}
                  className="transcript-line"
                  data-speaker={line.speaker}
                >
                  <time dateTime={new Date(line.at).toISOString()}>{clockTime(line.at)}</time>
                  <span className="transcript-line__speaker">{line.speaker}</span>
                  <span className="transcript-line__text">{line.text}</span>
                </li>
              ))}
            </ol>
          )}
        </ScrollArea>
        {footer}
      </Panel>
    </Popover.Root>
  );
});
