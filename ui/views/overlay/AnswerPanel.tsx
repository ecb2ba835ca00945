import * as Popover from '@radix-ui/react-popover';
import { Sparkles, X } from 'lucide-react';
import { memo, useEffect, useRef, type RefObject } from 'react';

import type { ToolActivity } from '../../core/chat';
import { Markdown } from '../markdown/LazyMarkdown';
import { CopyButton } from '../ui/CopyButton';
import { IconButton } from '../ui/IconButton';
import { Panel, PanelHeader } from '../ui/Panel';
import { ScrollArea } from '../ui/ScrollArea';
import { Spinner } from '../ui/Spinner';
import type { AnswerUsage } from '../../core/usage';
import { AnswerCost } from './AnswerCost';
import { ToolActivityList, type AnswerConfirmation } from './ToolActivityList';

interface AnswerPanelProps {
  anchor: RefObject<HTMLElement | null>;
  response: string;
  error: string | null;
  isLoading: boolean;
  toolActivities: ToolActivity[];
  cancel: () => void;
  reset: () => void;
  /** Clears the answer when the panel is dismissed; keeps a question typed after it. */
  dismiss: () => void;
  answerToolConfirmation: AnswerConfirmation;
  /** What the shown answer's provider counted for it, once it is stored. */
  usage?: AnswerUsage | null;
}

/** Open while a question runs or there is an answer or an error to show. */
export const isAnswerPanelOpen = (
  state: Pick<AnswerPanelProps, 'response' | 'error' | 'isLoading'>,
) => state.isLoading || state.response !== '' || state.error !== null;

/**
 * Scrolls `viewport` smoothly to its end when the answer grows, a tool starts
 * or a tool asks permission, once per frame.
 */
function useFollowEnd(
  viewport: RefObject<HTMLDivElement | null>,
  response: string,
  activityCount: number,
  askingCount: number,
) {
  useEffect(() => {
    const frame = requestAnimationFrame(() => {
      const element = viewport.current;
      element?.scrollTo?.({ top: element.scrollHeight, behavior: 'smooth' });
    });
    return () => cancelAnimationFrame(frame);
  }, [viewport, response, activityCount, askingCount]);
}

/**
 * The streamed answer with its tool activity, below the bar. Give it the
 * answer at most once per frame (`useLatestPerFrame`): only the last blocks
 * of the Markdown are rendered again each time.
 */
export const AnswerPanel = memo(function AnswerPanel(props: AnswerPanelProps) {
  const { anchor, response, error, isLoading, toolActivities, cancel, reset, dismiss } = props;
  const viewport = useRef<HTMLDivElement>(null);
  const asking = toolActivities.filter((a) => a.confirmation?.answer === null).length;
  useFollowEnd(viewport, response, toolActivities.length, asking);

  return (
    <Popover.Root
      open={isAnswerPanelOpen(props)}
      // A click outside or Escape dismisses the answer, but not while it is coming in.
      onOpenChange={(open) => !open && !isLoading && dismiss()}
    >
      <Panel
        anchor={anchor}
        className="answer-panel"
        aria-label="AI Response"
        // The question box keeps the focus; moving it around does not dismiss the answer.
        onOpenAutoFocus={(event) => event.preventDefault()}
        onFocusOutside={(event) => event.preventDefault()}
        // The bar is where the next question is typed: using it keeps the answer.
        onPointerDownOutside={(event) => {
          if (event.target instanceof Node && anchor.current?.contains(event.target)) {
            event.preventDefault();
          }
        }}
      >
        <PanelHeader
          icon={<Sparkles size={15} />}
          title="AI Response"
          actions={
            <>
              <CopyButton
                text={response}
                label="Copy response to clipboard"
                iconSize={16}
                disabled={isLoading}
              />
              {isLoading ? (
                <IconButton variant="ghost" label="Cancel loading" onClick={cancel}>
                  <X size={16} />
                </IconButton>
              ) : (
                <IconButton variant="ghost" label="Clear conversation" onClick={reset}>
                  <X size={16} />
                </IconButton>
              )}
            </>
          }
        />
        <ScrollArea className="answer-panel__scroll" viewportRef={viewport}>
          <div className="answer-panel__body">
            {error !== null && (
              <div className="error-box" role="alert">
                <strong>Error:</strong> {error}
              </div>
            )}
            {toolActivities.length > 0 && (
              <ToolActivityList
                activities={toolActivities}
                onAnswer={props.answerToolConfirmation}
              />
            )}
            {response && <Markdown text={response} className="answer-text" />}
            {!isLoading && props.usage && <AnswerCost usage={props.usage} />}
            {isLoading && (
              <div className="generating" role="status">
                <Spinner size={14} />
                Generating response...
              </div>
            )}
          </div>
        </ScrollArea>
      </Panel>
    </Popover.Root>
  );
});
