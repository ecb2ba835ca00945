import { useCallback, useState, useSyncExternalStore } from 'react';

import { createMeetingTranscript } from '../../core/meeting/transcript';
import { useMeetingListener, type MeetingListenerOptions } from './useMeetingListener';

/**
 * The overlay's meeting: its transcript, the listener that fills it, and the
 * open flags of the hint at the toggle and of the transcript panel.
 */
export function useMeeting(options?: MeetingListenerOptions) {
  const [transcript] = useState(createMeetingTranscript);
  const lines = useSyncExternalStore(transcript.subscribe, transcript.getLines);
  const { listening, problem, toggle } = useMeetingListener(transcript, options);
  const [hintOpen, setHintOpen] = useState(false);
  const [panelOpen, setPanelOpen] = useState(false);

  // The toggle opens its hint (as the voice button does); a problem that
  // stops listening or prevents it is explained there, while one that leaves
  // listening on shows in the transcript panel instead.
  const hintShown = hintOpen && problem !== null && !listening;
  // Cleared while not listening, the panel and its indicator go away.
  const panelShown = panelOpen && (listening || lines.length > 0);

  const addMine = useCallback(
    (text: string, at: number) => transcript.add({ at, speaker: 'Me', text }),
    [transcript],
  );
  const closePanels = useCallback(() => {
    setHintOpen(false);
    setPanelOpen(false);
  }, []);

  return {
    transcript,
    lines,
    listening,
    problem,
    toggle,
    addMine,
    hintOpen: hintShown,
    setHintOpen,
    panelOpen: panelShown,
    setPanelOpen,
    closePanels,
  };
}
