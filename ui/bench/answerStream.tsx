// How much main-thread time the overlay needs while a long answer streams in:
// 10,000 Markdown tokens arriving at 200 tokens per second through the real
// chat engine into the real overlay screen.
//
// Each token arrival is a task: the agent server's "token" event reaches the
// engine, which updates its state, and React renders the overlay. Each
// animation frame (60 per second) is a task in which the answer panel renders
// what arrived since the last frame. Time is simulated: token k arrives at
// k × 5 ms and frames come every 16.7 ms; a task that runs long delays the
// ones due meanwhile, and those then see everything that arrived. The run
// takes as long as the work, not the 50 seconds of the stream. A task is
// measured from its start until Node's next turn, so it includes React's own
// follow-up work queued during it: the figures err on the long side. Layout
// and painting are the webview's and are not part of them.

// The document must exist before React DOM loads.
import './benchDom';

import { createRoot } from 'react-dom/client';
import ReactMarkdown from 'react-markdown';
import remarkGfm from 'remark-gfm';
import { flushSync } from 'react-dom';

import { sseLine } from '../core/chat/testing';
import { OverlayScreen } from '../views/screens/OverlayScreen';
import { answerTokens } from './markdownAnswer';

const TOKEN_COUNT = 10_000;
const TOKENS_PER_SECOND = 200;
const FRAMES_PER_SECOND = 60;
const GOAL_MS = 50;

const nextTurn = () => new Promise<void>((resolve) => setImmediate(resolve));

/** Animation frames that run only when the simulation says so. */
function controlledFrames() {
  const due = new Map<number, FrameRequestCallback>();
  let next = 1;
  const request = (callback: FrameRequestCallback) => {
    due.set(next, callback);
    return next++;
  };
  const cancel = (id: number) => void due.delete(id);
  for (const target of [globalThis, window] as unknown as Record<string, unknown>[]) {
    target.requestAnimationFrame = request;
    target.cancelAnimationFrame = cancel;
    target.ResizeObserver ??= class {
      observe() {}
      unobserve() {}
      disconnect() {}
    };
  }
  return {
    pending: () => due.size > 0,
    run(time: number) {
      const callbacks = [...due.values()];
      due.clear();
      for (const callback of callbacks) callback(time);
    },
  };
}

/** The agent server: one streamed reply whose events the simulation sends. */
function fakeAgentServer() {
  const encoder = new TextEncoder();
  let body: ReadableStreamDefaultController<Uint8Array> | undefined;
  globalThis.fetch = async () =>
    new Response(
      new ReadableStream<Uint8Array>({
        start(controller) {
          body = controller;
        },
      }),
      { status: 200 },
    );
  return {
    started: () => body !== undefined,
    token: (content: string) => body!.enqueue(encoder.encode(sseLine({ type: 'token', content }))),
    end: () => body!.close(),
  };
}

function ask(question: string): void {
  const box = document.querySelector('textarea')!;
  const setValue = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;
  setValue.call(box, question);
  box.dispatchEvent(new Event('input', { bubbles: true }));
  box.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
}

interface Run {
  tasks: number;
  frames: number;
  totalMs: number;
  tokenMs: number;
  longestMs: number;
  p95Ms: number;
  characters: number;
}

async function stream(tokens: string[]): Promise<Run> {
  localStorage.clear();
  const frames = controlledFrames();
  const server = fakeAgentServer();
  const container = document.createElement('div');
  document.body.appendChild(container);
  const root = createRoot(container);
  flushSync(() => root.render(<OverlayScreen />));
  // The app loads the Markdown renderer while the user types the question, a
  // local chunk that is there long before the first token; here its first
  // import goes through the module runner's transform, which is not the app's
  // time: it is loaded before asking.
  await import('../views/markdown/Markdown');
  ask('Write a long answer');
  while (!server.started()) await nextTurn();

  const tokenGap = 1000 / TOKENS_PER_SECOND;
  const frameGap = 1000 / FRAMES_PER_SECOND;
  const durations: number[] = [];
  let tokenMs = 0;
  let frameCount = 0;
  let clock = 0;
  const task = async (work: () => void) => {
    const started = performance.now();
    work();
    await nextTurn();
    const took = performance.now() - started;
    durations.push(took);
    clock += took;
    return took;
  };

  let delivered = 0;
  let nextFrame = frameGap;
  while (delivered < tokens.length || frames.pending()) {
    if (delivered < tokens.length && delivered * tokenGap <= nextFrame) {
      clock = Math.max(clock, delivered * tokenGap);
      const arrived = Math.min(tokens.length, Math.floor(clock / tokenGap) + 1);
      const batch = tokens.slice(delivered, arrived);
      delivered = arrived;
      tokenMs += await task(() => batch.forEach(server.token));
    } else {
      clock = Math.max(clock, nextFrame);
      if (frames.pending()) {
        frameCount++;
        await task(() => frames.run(clock));
      }
      nextFrame = (Math.floor(clock / frameGap) + 1) * frameGap;
    }
  }
  server.end();
  for (let i = 0; i < 5; i++) await nextTurn();

  const text = tokens.join('');
  const rendered = document.querySelector('.answer-text')?.textContent?.length ?? 0;
  root.unmount();
  container.remove();
  if (rendered < text.length * 0.8) {
    throw new Error(`the answer was not rendered (${rendered} of ${text.length} characters)`);
  }
  const sorted = [...durations].sort((a, b) => a - b);
  return {
    tasks: durations.length,
    frames: frameCount,
    totalMs: durations.reduce((sum, ms) => sum + ms, 0),
    tokenMs,
    longestMs: sorted.at(-1) ?? 0,
    p95Ms: sorted[Math.floor(sorted.length * 0.95)] ?? 0,
    characters: text.length,
  };
}

/** One render of the whole answer in one piece: what each frame would cost without the cut into blocks. */
function renderWhole(text: string): number {
  const root = createRoot(document.createElement('div'));
  const started = performance.now();
  flushSync(() => root.render(<ReactMarkdown remarkPlugins={[remarkGfm]}>{text}</ReactMarkdown>));
  const took = performance.now() - started;
  root.unmount();
  return took;
}

export async function main(): Promise<void> {
  const log = console.log;
  console.log = () => {};
  let run: Run;
  try {
    await stream(answerTokens(500)); // warm-up
    run = await stream(answerTokens(TOKEN_COUNT));
  } finally {
    console.log = log;
  }
  const wholeMs = renderWhole(answerTokens(TOKEN_COUNT).join(''));
  log(
    `\nOverlay answer: ${TOKEN_COUNT} Markdown tokens (${run.characters} characters) at ${TOKENS_PER_SECOND} tokens/s through the engine into the overlay`,
  );
  log('tasks  frames rendered  total render ms  (token tasks)  longest task ms  p95 task ms');
  log(
    [
      String(run.tasks).padStart(5),
      String(run.frames).padStart(17),
      run.totalMs.toFixed(1).padStart(17),
      run.tokenMs.toFixed(1).padStart(15),
      run.longestMs.toFixed(2).padStart(17),
      run.p95Ms.toFixed(2).padStart(13),
    ].join(''),
  );
  log(
    `goal, no task over ${GOAL_MS} ms: ${run.longestMs <= GOAL_MS ? 'met' : 'NOT met'}` +
      ` (the whole answer rendered in one piece takes ${wholeMs.toFixed(1)} ms)`,
  );
}
