import { AGENT_SERVER_URL } from '../config';
import type { Conversation } from '../conversations/types';
import { transcriptBudget } from '../meeting/budget';
import { transcriptForQuestion, type AttachedTranscript } from '../meeting/question';
import { getSettings } from '../settings/store';
import type { Send } from './agentPost';
import { askQuestion } from './askQuestion';
import { attachmentRefusal, readAttachment, withAttachment } from './attachments';
import { saveTurn, shownAfterSaving } from './saveTurn';
import { dropPendingConfirmations } from './streamEvents';
import { answerToolCall } from './toolAnswer';
import { askedNow } from './turn';
import { initialCompletionState, type CompletionState, type StateChange } from './types';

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

/** Whether the settings hold an OpenAI key: the separate one, or OpenAI's as the chosen provider's. */
function hasOpenAIKey(settings: ReturnType<typeof getSettings>): boolean {
  if (!settings) return false;
  if (settings.openAiApiKey) return true;
  return settings.selectedProvider === 'openai' && Boolean(settings.apiKey);
}

/** The panel without an answer, and without what was attached for the next question. */
const answerCleared = (): Partial<CompletionState> => ({
  response: '',
  error: null,
  attachedFiles: [],
  toolActivities: [],
});

export function createCompletionEngine(options: CompletionEngineOptions = {}): CompletionEngine {
  const serverUrl = options.serverUrl ?? AGENT_SERVER_URL;
  const now = options.now ?? Date.now;
  const send: Send = (url, init) => (options.fetch ?? fetch)(url, init);
  const agent = { serverUrl, send, now };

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

  /** The panel shows another conversation: a request still running no longer changes it. */
  function switchConversation(change: Partial<CompletionState>): void {
    conversationEpoch++;
    options.onConversationChange?.();
    setState({ input: '', response: '', error: null, isLoading: false, ...change });
  }

  function startNewConversation(): void {
    switchConversation({
      currentConversationId: null,
      conversationHistory: [],
      attachedFiles: [],
      toolActivities: [],
    });
  }

  async function submit(text?: string): Promise<void> {
    // Anything but a text (a click event, say) asks what the box holds.
    const given = typeof text === 'string' ? text : undefined;
    const question = given ?? state.input;
    if (!question.trim()) return;
    if (given !== undefined) setState({ input: given });
    typedSinceAsked = false;

    running?.abort();
    const request = new AbortController();
    running = request;
    const { signal } = request;
    // Taken as the question is asked: lines heard while it is answered belong to the next one.
    const attached = options.meetingTranscript?.() ?? null;
    const heard = transcriptForQuestion(attached, transcriptBudget(getSettings()), now());
    const asked = askedNow(state, heard.used);
    const epoch = conversationEpoch;
    const answer = await askQuestion(engine, agent, {
      text: question,
      asked,
      attachments: state.attachedFiles,
      transcript: heard.sent,
      signal,
      showing: () => !signal.aborted && epoch === conversationEpoch,
    }).finally(() => {
      if (running === request) running = null;
    });
    if (!answer?.text) return;
    try {
      const saved = saveTurn(asked, question, answer.text, now(), answer.usage);
      setState((current) => shownAfterSaving(current, saved, epoch === conversationEpoch));
    } catch (error) {
      // Nobody awaits a submit: a failure here would go unnoticed otherwise.
      console.error('Failed to save conversation:', error);
    }
  }

  const engine: CompletionEngine = {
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
      const refusal = attachmentRefusal(file);
      if (refusal) {
        console.warn('[ui] Attachment refused:', refusal);
        return setState({ error: refusal });
      }
      try {
        const attached = await readAttachment(file);
        setState((current) => ({
          attachedFiles: withAttachment(current.attachedFiles, attached, now()),
        }));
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
      setState({ input: '', ...answerCleared() });
    },
    dismiss() {
      cancel();
      setState({ ...(typedSinceAsked ? {} : { input: '' }), ...answerCleared() });
    },
    isOpenAIKeyAvailable: () => hasOpenAIKey(getSettings()),
    loadConversation: (conversation) =>
      switchConversation({
        currentConversationId: conversation.id,
        conversationHistory: conversation.messages,
      }),
    startNewConversation,
    forgetConversation(id) {
      if (id === state.currentConversationId) startNewConversation();
    },
    answerToolConfirmation: (activityId, allow) => answerToolCall(engine, agent, activityId, allow),
  };
  return engine;
}
