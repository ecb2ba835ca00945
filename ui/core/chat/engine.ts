import { linkEnabledFilesToConversation } from '../commands';
import { AGENT_SERVER_URL } from '../config';
import type { Conversation } from '../conversations/types';
import { formatFileSize } from '../files/files';
import { loadSidecarToken, refusalText, withSidecarToken } from '../sidecar';
import { sidecarReady } from '../sidecarStatus';
import { transcriptBudget } from '../meeting/budget';
import { transcriptForQuestion, type AttachedTranscript } from '../meeting/question';
import { getSettings } from '../settings/store';
import { buildChatRequest } from './chatRequest';
import { loadFileContext } from './fileContext';
import { fileToBase64 } from './fileToBase64';
import { failureMessage, noAnswerMessage, badReplyMessage, requestSidecar } from './sidecarRequest';
import { saveTurn } from './saveTurn';
import { readSseEvents } from './sseReader';
import { applyStreamEvent, dropPendingConfirmations, tokenText } from './streamEvents';
import {
  deliverAnswer,
  sendingAnswer,
  settledAnswer,
  withQuestion,
  type QuestionChange,
} from './toolAnswer';
import { earlierMessages, type TurnContext } from './turn';
import { initialCompletionState, type CompletionState, type ToolAnswer } from './types';

// The chat engine without React: one state record, replaced on every change,
// and the operations of the question box. `useCompletion` renders it.

export interface CompletionEngineOptions {
  /** The agent server's base address. */
  serverUrl?: string;
  fetch?: typeof fetch;
  now?: () => number;
  /**
   * The meeting's transcript while it is attached to questions, else null;
   * its latest part goes with each question.
   */
  meetingTranscript?: () => AttachedTranscript | null;
  /** Called when the question box moves to another conversation, new or reopened. */
  onConversationChange?: () => void;
}

export type StateChange =
  Partial<CompletionState> | ((state: CompletionState) => Partial<CompletionState>);

export interface CompletionEngine {
  getState(): CompletionState;
  subscribe(listener: () => void): () => void;
  setInput(input: string): void;
  setResponse(response: string): void;
  setState(change: StateChange): void;
  addFile(file: File): Promise<void>;
  removeFile(id: string): void;
  clearFiles(): void;
  submit(text?: string): Promise<void>;
  cancel(): void;
  reset(): void;
  /** `reset`, but text typed since the last question was sent stays in the box. */
  dismiss(): void;
  isOpenAIKeyAvailable(): boolean;
  loadConversation(conversation: Conversation): void;
  startNewConversation(): void;
  /** A conversation was deleted elsewhere; leaves it when it is the current one. */
  forgetConversation(id: string): void;
  /**
   * The user's answer to a tool call that asked permission, sent to the
   * agent. It shows as given once the agent took it; until then no other
   * answer is sent, and when it did not reach the agent the question stays
   * open with the reason, to be answered again.
   */
  answerToolConfirmation(activityId: string, allow: boolean): Promise<void>;
}

export const CHAT_STREAM_PATH = '/api/chat/stream';
export const CHAT_CONFIRM_PATH = '/api/chat/confirm';

/** Larger images are refused when attached (four of this size still fit in one request). */
export const MAX_ATTACHMENT_BYTES = 20 * 1024 * 1024;

const JSON_HEADERS = { 'Content-Type': 'application/json' };

export function createCompletionEngine(options: CompletionEngineOptions = {}): CompletionEngine {
  const serverUrl = options.serverUrl ?? AGENT_SERVER_URL;
  const now = options.now ?? Date.now;
  const send = (url: string, init: RequestInit) => (options.fetch ?? fetch)(url, init);

  let state: CompletionState = initialCompletionState;
  const listeners = new Set<() => void>();
  let running: AbortController | null = null;
  // Counts conversation switches, so that a request knows when the panel has
  // moved on to another conversation while it ran.
  let conversationEpoch = 0;
  // Whether the box holds text typed after the last question was sent: that
  // is the next question, which dismissing the answer must not erase.
  let typedSinceAsked = false;

  function setState(change: StateChange): void {
    const fields = typeof change === 'function' ? change(state) : change;
    state = { ...state, ...fields };
    for (const listener of listeners) listener();
  }

  function cancel(): void {
    if (running) {
      console.log('[ui] Aborting sidecar stream');
      running.abort();
      running = null;
    }
    // The agent withdraws the questions of a cancelled request.
    setState((current) => ({
      isLoading: false,
      toolActivities: dropPendingConfirmations(current.toolActivities),
    }));
  }

  function startNewConversation(): void {
    conversationEpoch++;
    options.onConversationChange?.();
    setState({
      currentConversationId: null,
      conversationHistory: [],
      input: '',
      response: '',
      error: null,
      attachedFiles: [],
      toolActivities: [],
      isLoading: false,
    });
  }

  function storeTurn(asked: TurnContext, question: string, answer: string, epoch: number) {
    const { conversation, problem } = saveTurn(asked, question, answer, now());
    // A panel that moved on to another conversation keeps what it shows,
    // unless it opened this same conversation again: then it shows the turn.
    if (epoch === conversationEpoch) {
      setState({
        currentConversationId: conversation.id,
        conversationHistory: conversation.messages,
        input: '',
        attachedFiles: [],
      });
    } else if (state.currentConversationId === conversation.id) {
      setState({ conversationHistory: conversation.messages });
    }
    // Told even when the panel moved on: the user would not learn it otherwise.
    if (problem) setState({ error: problem });
    linkEnabledFilesToConversation(conversation.id).catch((error: unknown) =>
      console.error('Failed to link files to conversation:', error),
    );
  }

  async function submit(text?: string): Promise<void> {
    const given = typeof text === 'string' ? text : undefined;
    const question = given ?? state.input;
    if (!question.trim()) return;
    if (given !== undefined) setState({ input: given });
    typedSinceAsked = false;

    running?.abort();
    const request = new AbortController();
    running = request;
    const { signal } = request;
    const attachments = state.attachedFiles;
    // Taken as the question is asked: lines heard while it is answered belong to the next one.
    const heard = transcriptForQuestion(
      options.meetingTranscript?.() ?? null,
      transcriptBudget(getSettings()),
      now(),
    );
    const asked: TurnContext = {
      conversationId: state.currentConversationId,
      history: state.conversationHistory,
      attachments: attachments.map(({ name, type, size }) => ({ name, type, size })),
      ...(heard.used ? { meeting: heard.used } : {}),
    };
    const epoch = conversationEpoch;
    // Once aborted, or once the panel shows another conversation, this
    // request no longer changes what the panel shows.
    const showing = () => !signal.aborted && epoch === conversationEpoch;

    setState({ isLoading: true, error: null, response: '', toolActivities: [] });
    const [fileContext, token] = await Promise.all([loadFileContext(), loadSidecarToken()]);
    if (signal.aborted) return;

    let answer = '';
    try {
      // While the host still prepares the sidecar the question waits for it.
      await sidecarReady(signal);
      if (signal.aborted) return;
      const url = serverUrl + CHAT_STREAM_PATH;
      console.log('[ui] Connecting to sidecar:', url);
      const body = buildChatRequest(question, getSettings(), fileContext, {
        history: earlierMessages(asked),
        attachments,
        transcript: heard.sent,
      });
      const init = {
        method: 'POST',
        headers: withSidecarToken(JSON_HEADERS, token),
        body: JSON.stringify(body),
        signal,
      };
      const reply = await requestSidecar(() => send(url, init), { serverUrl, signal });
      console.log('[ui] Sidecar response status:', reply.status, reply.statusText);
      if (!reply.ok || !reply.body) {
        // The panel says what went wrong; the agent's reason goes to the log.
        const reason = reply.ok ? null : await refusalText(reply);
        if (reason) console.error('[ui] Sidecar refused the request:', reason);
        throw new Error(badReplyMessage(serverUrl, reply));
      }
      await readSseEvents(
        reply.body,
        (event) => {
          answer += tokenText(event);
          if (!showing()) return;
          const next = applyStreamEvent(state, event, now());
          if (next !== state) setState(next);
        },
        signal,
      ).catch((error: unknown) => {
        // The connection broke mid-answer (a network error is a TypeError).
        // Part of the answer may be shown already: it is not asked again.
        if (!(error instanceof TypeError)) throw error;
        throw new Error(noAnswerMessage(serverUrl, error), { cause: error });
      });
      if (signal.aborted) return;
      console.log('[ui] Stream finished. Response length:', answer.length);
      if (showing()) setState({ isLoading: false });
    } catch (error) {
      // An abort on purpose (cancel, reset, a newer question) is not a failure.
      if (signal.aborted) return;
      console.error('[ui] Sidecar stream error:', error);
      if (showing()) setState({ error: failureMessage(error), isLoading: false });
      return;
    } finally {
      if (running === request) running = null;
      // Questions left open when the stream stops can no longer be answered.
      if (showing()) {
        setState((current) => ({
          toolActivities: dropPendingConfirmations(current.toolActivities),
        }));
      }
    }

    if (!answer) return;
    try {
      storeTurn(asked, question, answer, epoch);
    } catch (error) {
      // Nobody awaits a submit: a failure here would go unnoticed otherwise.
      console.error('Failed to save conversation:', error);
    }
  }

  async function answerToolConfirmation(activityId: string, allow: boolean): Promise<void> {
    const question = state.toolActivities.find((a) => a.id === activityId)?.confirmation;
    // Answered already, or an answer on its way: the agent hears one at a time.
    if (!question || question.answer !== null || question.sending) return;
    const answer: ToolAnswer = allow ? 'allowed' : 'denied';
    const changed = (current: CompletionState, change: QuestionChange) => ({
      toolActivities: withQuestion(current.toolActivities, activityId, question.id, change),
    });
    setState((current) => changed(current, (asked) => sendingAnswer(asked, answer)));
    const headers = withSidecarToken(JSON_HEADERS, await loadSidecarToken());
    const delivery = await deliverAnswer((signal) =>
      send(serverUrl + CHAT_CONFIRM_PATH, {
        method: 'POST',
        headers,
        body: JSON.stringify({ id: question.id, allow }),
        signal,
      }),
    );
    if (!delivery.delivered) {
      console.warn('[ui] The answer to a tool call did not reach the sidecar:', delivery.reason);
    }
    // A call that ended, or whose request did, waits for no answer any more.
    setState((current) =>
      changed(current, (asked, activity) => {
        const waits = current.isLoading && activity.status === 'in_progress';
        return settledAnswer(asked, answer, delivery, waits);
      }),
    );
  }

  function addAttachment(name: string, type: string, base64: string, size: number) {
    setState((current) => {
      // Files attached in the same millisecond still get distinct ids.
      let time = now();
      while (current.attachedFiles.some((file) => file.id === String(time))) time++;
      const attached = { id: String(time), name, type, base64, size };
      return { attachedFiles: [...current.attachedFiles, attached] };
    });
  }

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    setInput(input) {
      typedSinceAsked = true;
      setState({ input });
    },
    setResponse: (response) => setState({ response }),
    setState,
    async addFile(file) {
      if (file.size > MAX_ATTACHMENT_BYTES) {
        const limit = formatFileSize(MAX_ATTACHMENT_BYTES);
        const message = `${file.name} is too large to attach: images can be up to ${limit}.`;
        console.warn('[ui] Attachment refused:', message);
        setState({ error: message });
        return;
      }
      try {
        const base64 = await fileToBase64(file);
        addAttachment(file.name, file.type, base64, file.size);
      } catch (error) {
        console.error('Failed to process file:', error);
      }
    },
    removeFile: (id) =>
      setState((current) => ({
        attachedFiles: current.attachedFiles.filter((file) => file.id !== id),
      })),
    clearFiles: () => setState({ attachedFiles: [] }),
    submit,
    cancel,
    reset() {
      cancel();
      setState({ input: '', response: '', error: null, attachedFiles: [], toolActivities: [] });
    },
    dismiss() {
      cancel();
      setState({
        ...(typedSinceAsked ? {} : { input: '' }),
        response: '',
        error: null,
        attachedFiles: [],
        toolActivities: [],
      });
    },
    isOpenAIKeyAvailable() {
      const settings = getSettings();
      if (!settings) return false;
      if (settings.openAiApiKey) return true;
      return settings.selectedProvider === 'openai' && Boolean(settings.apiKey);
    },
    loadConversation(conversation) {
      conversationEpoch++;
      options.onConversationChange?.();
      setState({
        currentConversationId: conversation.id,
        conversationHistory: conversation.messages,
        input: '',
        response: '',
        error: null,
        isLoading: false,
      });
    },
    startNewConversation,
    forgetConversation(id) {
      if (id === state.currentConversationId) startNewConversation();
    },
    answerToolConfirmation,
  };
}
