// How much main-thread time the history browser needs over a full store: 50
// conversations of 200 messages each (about 3.5 MB of JSON, under WebKit's
// 5 MB local-storage quota).
//
// Two sets of figures. The browser's own work, without a document: reading
// and parsing the store and summarising every conversation (an opening), and
// filtering and grouping the list for one search text (a keystroke). Then the
// whole panel rendered with React into jsdom: from the open flag turning true
// until the rows of the first page are in the document (the rest are rendered
// as the list is scrolled), and from a keystroke's input event
// until the narrowed list is; each measured until Node's next turn, so
// React's follow-up work is included. jsdom builds elements many times more
// slowly than a webview, so those figures are an upper bound dominated by
// jsdom; layout and painting are not part of either set. The same two
// actions in the real app are measured by historyBrowserWebview.mjs.

// The document must exist before React DOM loads.
import './benchDom';

import { createRoot } from 'react-dom/client';
import { flushSync } from 'react-dom';

import { loadChatHistory, saveChatHistory, type Conversation } from '../core/conversations';
import { buildHistory, groupByDay, historySearch } from '../core/history';
import { FullChatHistory } from '../views/history/FullChatHistory';
import { FIRST_ROWS } from '../views/history/useRevealOnScroll';

const CONVERSATIONS = 50;
const MESSAGES = 200;
const OPENINGS = 10;
const OPEN_GOAL_MS = 100;
const KEY_GOAL_MS = 16;
const DAY_MS = 86_400_000;

const WORDS = (
  'the build failed with an error in the script so we checked each function and class ' +
  'then explained how to add the feature while the guide helped fix a bug in the code ' +
  'calendar meeting notes summary travel budget draft review plan schedule invoice'
).split(' ');

function words(count: number, seed: number): string {
  const out: string[] = [];
  for (let i = 0; i < count; i++) out.push(WORDS[(seed * 31 + i * 7 + (i >> 3)) % WORDS.length]);
  return out.join(' ');
}

/** A full store: questions of a line, answers of a few short Markdown paragraphs. */
function fullStore(now: number): Conversation[] {
  return Array.from({ length: CONVERSATIONS }, (_, c) => {
    const updatedAt = now - c * 0.7 * DAY_MS;
    const messages = Array.from({ length: MESSAGES }, (_, m) => {
      const user = m % 2 === 0;
      const content = user
        ? `${words(12, c * MESSAGES + m)}?`
        : `## ${words(4, m)}\n\n${words(50, c + m)}\n\n- ${words(10, m)}\n- ${words(10, c)}\n\n\`\`\`js\nrun(${m});\n\`\`\``;
      return {
        id: `msg_${updatedAt + m}_${user ? 'user' : 'assistant'}`,
        role: user ? ('user' as const) : ('assistant' as const),
        content,
        timestamp: updatedAt - (MESSAGES - m) * 60_000,
      };
    });
    return {
      id: `conv_${updatedAt}_${c}`,
      title: words(6, c),
      messages,
      createdAt: updatedAt - MESSAGES * 60_000,
      updatedAt,
    };
  });
}

/**
 * jsdom has no IntersectionObserver; the panel would then render every row.
 * This one never reports, as in a webview where the list is not scrolled.
 */
function noScrolling() {
  (globalThis as Record<string, unknown>).IntersectionObserver = class {
    observe() {}
    disconnect() {}
  };
}

const nextTurn = () => new Promise<void>((resolve) => setImmediate(resolve));

async function timed(work: () => void): Promise<number> {
  const started = performance.now();
  work();
  await nextTurn();
  return performance.now() - started;
}

const noop = () => {};

function stats(samples: number[]) {
  const sorted = [...samples].sort((a, b) => a - b);
  return {
    median: sorted[Math.floor(sorted.length / 2)],
    p95: sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))],
    max: sorted.at(-1)!,
  };
}

function type(input: HTMLInputElement, value: string) {
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  setValue.call(input, value);
  input.dispatchEvent(new Event('input', { bubbles: true }));
}

export async function main(): Promise<void> {
  noScrolling();
  const store = fullStore(Date.now());
  saveChatHistory(store);
  const bytes = localStorage.getItem('chat_history')!.length;

  const container = document.createElement('div');
  document.body.appendChild(container);
  const root = createRoot(container);
  const show = (isOpen: boolean) =>
    flushSync(() =>
      root.render(
        <FullChatHistory
          isOpen={isOpen}
          onClose={noop}
          onSelectConversation={noop}
          onNewConversation={noop}
          currentConversationId={null}
        />,
      ),
    );
  show(false);

  // The first opening reads and summarises the store; later ones find it
  // unchanged and reuse the summaries.
  const openings: number[] = [];
  let firstOpening = 0;
  for (let i = 0; i < OPENINGS + 2; i++) {
    const took = await timed(() => show(true));
    if (i === 0) firstOpening = took;
    const rows = document.querySelectorAll('.history-row').length;
    if (rows !== FIRST_ROWS) throw new Error(`the browser showed ${rows} rows`);
    if (i >= 2) openings.push(took); // the first two warm up the JIT
    show(false);
    await nextTurn();
  }

  // Typing a word that narrows the list step by step, then deleting it.
  show(true);
  const input = document.querySelector<HTMLInputElement>(
    'input[placeholder="Search conversations..."]',
  )!;
  const word = 'invoice draft';
  const keys: number[] = [];
  for (let round = 0; round < 3; round++) {
    for (let n = 1; n <= word.length; n++)
      keys.push(await timed(() => type(input, word.slice(0, n))));
    for (let n = word.length - 1; n >= 0; n--)
      keys.push(await timed(() => type(input, word.slice(0, n))));
  }
  root.unmount();
  container.remove();

  // The same work without a document, each repeated to smooth the timer.
  const own: number[] = [];
  for (let i = 0; i < OPENINGS; i++) {
    const started = performance.now();
    buildHistory(loadChatHistory());
    own.push(performance.now() - started);
  }
  const parsing = stats(
    Array.from({ length: OPENINGS }, () => {
      const started = performance.now();
      loadChatHistory();
      return performance.now() - started;
    }),
  );
  const history = buildHistory(loadChatHistory());
  const ownKeys: number[] = [];
  // As in the panel: one search per opening, typed on and then deleted.
  for (let round = 0; round < 3; round++) {
    const search = historySearch(history);
    const texts = [...Array(word.length + 1).keys()].map((n) => word.slice(0, n));
    for (const text of [...texts, ...[...texts].reverse()]) {
      const started = performance.now();
      groupByDay(search(text));
      ownKeys.push(performance.now() - started);
    }
  }

  const line = (name: string, figures: ReturnType<typeof stats>) =>
    `${name.padEnd(44)}${figures.median.toFixed(1).padStart(8)}${figures.p95.toFixed(1).padStart(8)}${figures.max.toFixed(1).padStart(8)}`;
  const ownOpen = stats(own);
  const ownKey = stats(ownKeys);
  const log = console.log;
  log(
    `\nHistory browser: ${CONVERSATIONS} conversations of ${MESSAGES} messages (${(bytes / 1e6).toFixed(1)} MB stored)`,
  );
  log(`${''.padEnd(44)}  median     p95     max  (ms)`);
  log(line(`opening, own work (reading ${parsing.median.toFixed(1)} ms)`, ownOpen));
  log(line(`keystroke, own work (${ownKeys.length})`, ownKey));
  log(`${'first opening, rendered in jsdom'.padEnd(44)}${firstOpening.toFixed(1).padStart(8)}`);
  log(line(`opening again, rendered in jsdom (${openings.length})`, stats(openings)));
  log(line(`keystroke, rendered in jsdom (${keys.length})`, stats(keys)));
  log(
    `goals for the own work, opening under ${OPEN_GOAL_MS} ms: ${ownOpen.max < OPEN_GOAL_MS ? 'met' : 'NOT met'};` +
      ` each keystroke under ${KEY_GOAL_MS} ms: ${ownKey.max < KEY_GOAL_MS ? 'met' : 'NOT met'}`,
  );
}
