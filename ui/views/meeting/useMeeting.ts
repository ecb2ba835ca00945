import { useCallback, useEffect, useState, useSyncExternalStore } from 'react';

import { createTranscriptAttachment } from '../../core/meeting/attachment';
import { isEchoOfThem } from '../../core/meeting/echo';
import type { AttachedTranscript } from '../../core/meeting/question';
import { createMeetingTranscript } from '../../core/meeting/transcript';
import { useMeetingListener, type MeetingListenerOptions } from './useMeetingListener';

/**
 * The overlay's meeting: its transcript, the listener that fills it, whether
 * the transcript goes with questions, and the open flags of the hint at the
 * toggle and of the transcript panel.
 */
export function useMeeting(options?: MeetingListenerOptions) {
  const [transcript] = useState(createMeetingTranscript);
  const [attachment] = useState(createTranscriptAttachment);
  const lines = useSyncExternalStore(transcript.subscribe, transcript.getLines);
  const { attached } = useSyncExternalStore(attachment.subscribe, attachment.getState);
  const { listening, problem, health, toggle, settled } = useMeetingListener(transcript, options);
  const [hintOpen, setHintOpen] = useState(false);
  const [panelOpen, setPanelOpen] = useState(false);

  useEffect(() => attachment.setListening(listening), [attachment, listening]);

  // The toggle opens its hint (as the voice button does); a problem that
  // stops listening or prevents it is explained there, while one that leaves
  // listening on shows in the transcript panel instead.
  const hintShown = hintOpen && problem !== null && !listening;
  // Cleared while not listening, the panel and its indicator go away.
  const heard = listening || lines.length > 0;
  const panelShown = panelOpen && heard;

  const addMine = useCallback(
    (text: string, at: number) => transcript.add({ at, speaker: 'Me', text }),
    [transcript],
  );
  // Voice input asks this only while listening (see the overlay).
  const isEcho = useCallback(
    async (text: string, startedAt: number) => {
      await settled();
      return isEchoOfThem(text, startedAt, transcript.getLines());
    },
    [settled, transcript],
  );
  const closePanels = useCallback(() => {
    setHintOpen(false);
    setPanelOpen(false);
  }, []);
  const setAttached = useCallback(
    (goes: boolean) => (goes ? attachment.attach() : attachment.detach()),
    [attachment],
  );
  // Read as each question is asked, so it needs no render to be current.
  const attachedTranscript = useCallback((): AttachedTranscript | null => {
    const { attached: goes, stoppedAt } = attachment.getState();
    const meeting = goes ? transcript.snapshot() : null;
    if (!meeting) return null;
    return stoppedAt === null ? meeting : { ...meeting, heardUntil: stoppedAt };
  }, [attachment, transcript]);

  return {
    transcript,
    lines,
    listening,
    problem,
    health,
    toggle,
    addMine,
    isEcho,
    /** The transcript goes with questions. */
    attached,
    /** The chip that says so shows while there is a meeting. */
    chipShown: attached && heard,
    setAttached,
    detach: attachment.detach,
    attachedTranscript,
    conversationChanged: attachment.conversationChanged,
    hintOpen: hintShown,
    setHintOpen,
    panelOpen: panelShown,
    setPanelOpen,
    closePanels,
  };
}
