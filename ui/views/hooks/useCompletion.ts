import { useEffect, useState, useSyncExternalStore } from 'react';

import {
  createCompletionEngine,
  followConversationEvents,
  type CompletionEngineOptions,
} from '../../core/chat';

/**
 * The question box's state and operations: the chat engine's record, its
 * operations, and three view flags. Follows the window's conversation events
 * while mounted.
 */
export function useCompletion(options?: CompletionEngineOptions) {
  const [engine] = useState(() => createCompletionEngine(options));
  const state = useSyncExternalStore(engine.subscribe, engine.getState, engine.getState);
  const [enableVAD, setEnableVAD] = useState(false);
  const [micOpen, setMicOpen] = useState(false);
  const [messageHistoryOpen, setMessageHistoryOpen] = useState(false);

  useEffect(() => followConversationEvents(engine), [engine]);

  return {
    ...state,
    enableVAD,
    setEnableVAD,
    micOpen,
    setMicOpen,
    messageHistoryOpen,
    setMessageHistoryOpen,
    setInput: engine.setInput,
    setResponse: engine.setResponse,
    setState: engine.setState,
    addFile: engine.addFile,
    removeFile: engine.removeFile,
    clearFiles: engine.clearFiles,
    submit: engine.submit,
    cancel: engine.cancel,
    reset: engine.reset,
    dismiss: engine.dismiss,
    isOpenAIKeyAvailable: engine.isOpenAIKeyAvailable,
    loadConversation: engine.loadConversation,
    startNewConversation: engine.startNewConversation,
    answerToolConfirmation: engine.answerToolConfirmation,
  };
}
