import type { TranscriptLine } from '../meeting/transcript';
import { customProviderKey, findCustomProvider } from '../settings/customProviders';
import { getSettings } from '../settings/store';
import { storedKeysReady } from '../settings/storedKeys';
import { loadSidecarToken } from '../sidecar';
import type { Send } from './agentPost';
import { streamAnswer } from './answerStream';
import { buildChatRequest } from './chatRequest';
import { loadFileContext } from './fileContext';
import { failureMessage } from './sidecarRequest';
import { applyStreamEvent, dropPendingConfirmations } from './streamEvents';
import { readUsage } from '../usage/usageEvent';
import type { AnswerUsage } from '../usage/types';
import { earlierMessages, type TurnContext } from './turn';
import type { AttachedFile, StateAccess } from './types';

// One question on its way to the agent, and its answer shown in the panel as
// it streams in, for as long as the panel still shows the question.

export interface Question {
  text: string;
  asked: TurnContext;
  attachments: AttachedFile[];
  /** The meeting's lines that go with it. */
  transcript: TranscriptLine[];
  signal: AbortSignal;
  /** False once aborted, or once the panel shows another conversation. */
  showing(): boolean;
}

export interface AgentAccess {
  serverUrl: string;
  send: Send;
  now: () => number;
}

/** An answer streamed in whole, with what its provider counted for it. */
export interface Answer {
  text: string;
  usage: AnswerUsage | null;
}

/**
 * The answer once it has been streamed in whole; null when the question was
 * aborted or failed (the panel says why, while it shows it).
 */
export async function askQuestion(
  engine: StateAccess,
  agent: AgentAccess,
  question: Question,
): Promise<Answer | null> {
  const { signal, showing } = question;
  engine.setState({ isLoading: true, error: null, response: '', toolActivities: [] });
  // The keys come from the host: the request is built once the page holds them.
  const chosen = getSettings()?.selectedProvider ?? '';
  const [fileContext, token, customKey] = await Promise.all([
    loadFileContext(),
    loadSidecarToken(),
    findCustomProvider(chosen) ? customProviderKey(chosen) : Promise.resolve(''),
    storedKeysReady(),
  ]);
  if (signal.aborted) return null;
  let usage: AnswerUsage | null = null;
  try {
    const text = await streamAnswer({
      serverUrl: agent.serverUrl,
      send: agent.send,
      token,
      signal,
      body: () =>
        buildChatRequest(question.text, getSettings(), fileContext, {
          history: earlierMessages(question.asked),
          attachments: question.attachments,
          transcript: question.transcript,
          customKey: { providerId: chosen, key: customKey },
        }),
      onEvent(event) {
        // Kept even when the panel has moved on: the stored turn needs it.
        usage = readUsage(event) ?? usage;
        if (!showing()) return;
        const state = engine.getState();
        const next = applyStreamEvent(state, event, agent.now());
        if (next !== state) engine.setState(next);
      },
    });
    if (signal.aborted) return null;
    if (showing()) engine.setState({ isLoading: false });
    return { text, usage };
  } catch (error) {
    // An abort on purpose (cancel, reset, a newer question) is not a failure.
    if (signal.aborted) return null;
    console.error('[ui] Sidecar stream error:', error);
    if (showing()) engine.setState({ error: failureMessage(error), isLoading: false });
    return null;
  } finally {
    // Questions left open when the stream stops can no longer be answered.
    if (showing()) {
      engine.setState((current) => ({
        toolActivities: dropPendingConfirmations(current.toolActivities),
      }));
    }
  }
}
