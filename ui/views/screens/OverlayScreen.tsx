import { useCallback, useEffect, useRef, useState } from 'react';

import { startRealTimeExport } from '../../core/conversations';
import { announceNewConversation, pickConversation } from '../../core/chat';
import { checkForUpdate } from '../../core/commands';
import { isFocusLossHeld } from '../../core/focusHold';
import { useCompletion } from '../hooks/useCompletion';
import { useWindowFocus } from '../hooks/useWindowFocus';
import { preloadMarkdown } from '../markdown/LazyMarkdown';
import { useLatestPerFrame } from '../markdown/useLatestPerFrame';
import { AnswerPanel, isAnswerPanelOpen } from '../overlay/AnswerPanel';
import { AttachButton } from '../overlay/AttachButton';
import { CaptureButton } from '../overlay/CaptureButton';
import { CurrentConversation } from '../overlay/CurrentConversation';
import { FullChatHistory } from '../history/FullChatHistory';
import { Integrations } from '../integrations/Integrations';
import { CallSuggestion } from '../meeting/CallSuggestion';
import { MeetingButton } from '../meeting/MeetingButton';
import { TranscriptChip } from '../meeting/TranscriptChip';
import { TranscriptPanel } from '../meeting/TranscriptPanel';
import { useMeeting } from '../meeting/useMeeting';
import { useCallSuggestion, type ListCalls } from '../meeting/useCallSuggestion';
import { NotesPanel } from '../notes/NotesPanel';
import { OwnNotes } from '../notes/OwnNotes';
import { useMeetingNotes } from '../notes/useMeetingNotes';
import type { MeetingListenerOptions } from '../meeting/useMeetingListener';
import { QuestionBox } from '../overlay/QuestionBox';
import { RecentConversations } from '../overlay/RecentConversations';
import { useOverlayHeight } from '../overlay/useOverlayHeight';
import { Settings } from '../quick-settings/Settings';
import { useSpotlight } from '../ui/useSpotlight';
import { VoiceButton } from '../voice/VoiceButton';
import { shownAnswerUsage } from '../../core/usage';

/** Once per overlay: the update check (its answer is not used yet) and the periodic export. */
function useStartupTasks() {
  useEffect(() => {
    checkForUpdate().catch((error: unknown) => console.warn('[ui] Update check failed:', error));
    return startRealTimeExport();
  }, []);
}

interface OverlayScreenProps {
  /** How the meeting is heard: the system's audio unless given (tests). */
  meetingListener?: MeetingListenerOptions;
  /** The calls on the sound server: the host's unless given (tests). */
  listCalls?: ListCalls;
}

/** The overlay: one bar across the top, and the panels that drop below it. */
export function OverlayScreen({ meetingListener, listCalls }: OverlayScreenProps = {}) {
  const meeting = useMeeting(meetingListener);
  const { toggle: toggleListening, setHintOpen: setMeetingHintOpen } = meeting;
  // Without a key listening cannot start: the hint at the toggle says why.
  const listenToCall = useCallback(() => {
    toggleListening();
    setMeetingHintOpen(true);
  }, [toggleListening, setMeetingHintOpen]);
  const call = useCallSuggestion(meeting.listening, listenToCall, listCalls);
  const chat = useCompletion({
    meetingTranscript: meeting.attachedTranscript,
    onConversationChange: meeting.conversationChanged,
  });
  const notes = useMeetingNotes({
    transcript: meeting.transcript,
    listening: meeting.listening,
    conversationId: chat.currentConversationId,
    ask: chat.submit,
  });
  const bar = useRef<HTMLDivElement>(null);
  const [recentOpen, setRecentOpen] = useState(false);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [integrationsOpen, setIntegrationsOpen] = useState(false);

  const { setMicOpen, setMessageHistoryOpen, setState, submit } = chat;
  // Tokens can arrive faster than frames; the answer panel renders once per frame.
  const shownResponse = useLatestPerFrame(chat.response);
  const ask = useCallback(() => void submit(), [submit]);
  const openHistory = useCallback(() => setHistoryOpen(true), []);
  const closeHistory = useCallback(() => setHistoryOpen(false), []);
  const openIntegrations = useCallback(() => setIntegrationsOpen(true), []);
  const closeIntegrations = useCallback(() => setIntegrationsOpen(false), []);
  const showError = useCallback((error: string) => setState({ error }), [setState]);
  const keyAvailable = chat.isOpenAIKeyAvailable();
  const hasConversation = chat.conversationHistory.length > 0;
  const open = {
    answer: isAnswerPanelOpen(chat),
    voiceHint: chat.micOpen && !keyAvailable,
    conversation: chat.messageHistoryOpen && hasConversation,
    recent: recentOpen,
    settings: settingsOpen,
    history: historyOpen,
    integrations: integrationsOpen,
    meetingHint: meeting.hintOpen,
    transcript: meeting.panelOpen,
    notes: notes.open,
  };
  const panelOpen = Object.values(open).some(Boolean);
  const callShown = call.application !== null && !panelOpen;
  useOverlayHeight(panelOpen || callShown);
  // The answer drops where the notes are: a question puts them away (the
  // transcript panel's "Write meeting notes" brings them back).
  const { setOpen: setNotesOpen } = notes;
  useEffect(() => {
    if (chat.isLoading) setNotesOpen(false);
  }, [chat.isLoading, setNotesOpen]);
  useStartupTasks();
  // An answer is coming: the Markdown renderer loads while the question is asked.
  const answerComing = chat.input !== '' || chat.isLoading || hasConversation;
  useEffect(() => {
    if (answerComing) preloadMarkdown();
  }, [answerComing]);
  useSpotlight();

  // The answer stays when the overlay loses the focus; the other panels close
  // (not while a native dialog opened from a panel has the focus).
  const { closePanels: closeMeetingPanels } = meeting;
  const closeOnFocusLoss = useCallback(() => {
    if (isFocusLossHeld()) return;
    closeMeetingPanels();
    setMicOpen(false);
    setMessageHistoryOpen(false);
    setRecentOpen(false);
    setSettingsOpen(false);
    setHistoryOpen(false);
    setIntegrationsOpen(false);
  }, [setMicOpen, setMessageHistoryOpen, closeMeetingPanels]);
  useWindowFocus({ onFocusLost: closeOnFocusLoss });

  return (
    <div className="overlay">
      <div ref={bar} className="bar" aria-label="Quenvar">
        <VoiceButton
          enabled={chat.enableVAD}
          onEnabledChange={chat.setEnableVAD}
          hintOpen={chat.micOpen}
          onHintOpenChange={chat.setMicOpen}
          keyAvailable={keyAvailable}
          submit={submit}
          setState={setState}
          onSpoken={meeting.listening ? meeting.addMine : undefined}
          isEcho={meeting.listening ? meeting.isEcho : undefined}
        />
        <MeetingButton
          listening={meeting.listening}
          problem={meeting.problem}
          onToggle={meeting.toggle}
          hintOpen={meeting.hintOpen}
          onHintOpenChange={meeting.setHintOpen}
        />
        <TranscriptPanel
          anchor={bar}
          lines={meeting.lines}
          listening={meeting.listening}
          problem={meeting.problem}
          health={meeting.health}
          open={meeting.panelOpen}
          onOpenChange={meeting.setPanelOpen}
          onClear={meeting.transcript.clear}
          attached={meeting.attached}
          onAttachedChange={meeting.setAttached}
          onWriteNotes={() => {
            meeting.setPanelOpen(false);
            void notes.writeFromTranscript();
          }}
          footer={<OwnNotes value={notes.userNotes} onChange={notes.setUserNotes} />}
        />
        <QuestionBox
          value={chat.input}
          onChange={chat.setInput}
          onSubmit={ask}
          isLoading={chat.isLoading}
          leading={meeting.chipShown && <TranscriptChip onRemove={meeting.detach} />}
          trailing={
            <CurrentConversation
              anchor={bar}
              messages={chat.conversationHistory}
              showButton={hasConversation && !chat.isLoading}
              open={chat.messageHistoryOpen}
              onOpenChange={chat.setMessageHistoryOpen}
              onNewChat={chat.startNewConversation}
            />
          }
        />
        <AttachButton
          count={chat.attachedFiles.length}
          disabled={chat.isLoading}
          onFile={chat.addFile}
        />
        <CaptureButton disabled={chat.isLoading} onCapture={chat.addFile} onError={showError} />
        <RecentConversations
          anchor={bar}
          open={recentOpen}
          onOpenChange={setRecentOpen}
          onViewAll={openHistory}
        />
        <Settings
          anchor={bar}
          open={settingsOpen}
          onOpenChange={setSettingsOpen}
          onOpenIntegrations={openIntegrations}
        />
      </div>
      <CallSuggestion
        anchor={bar}
        application={call.application}
        hidden={panelOpen}
        onListen={call.listen}
        onNotNow={call.notNow}
        onNever={call.never}
      />
      <AnswerPanel
        anchor={bar}
        response={shownResponse}
        error={chat.error}
        isLoading={chat.isLoading}
        toolActivities={chat.toolActivities}
        cancel={chat.cancel}
        reset={chat.reset}
        dismiss={chat.dismiss}
        answerToolConfirmation={chat.answerToolConfirmation}
        usage={shownAnswerUsage(chat.conversationHistory, chat.response)}
      />
      <FullChatHistory
        isOpen={historyOpen}
        onClose={closeHistory}
        onSelectConversation={pickConversation}
        onNewConversation={announceNewConversation}
        currentConversationId={null}
        onOpenMeeting={(id) => {
          closeHistory();
          void notes.openMeeting(id);
        }}
      />
      <NotesPanel notes={notes} />
      <Integrations anchor={bar} isOpen={integrationsOpen} onClose={closeIntegrations} />
    </div>
  );
}
