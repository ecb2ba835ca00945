// How much main-thread time the chat engine needs for a long answer: 10,000
// "token" events read from a streamed reply and applied to the engine's state,
// each chunk arriving in its own task, as it would from the network.

import { createCompletionEngine } from '../core/chat/engine';
import { installWebviewShims, nextTask } from './nodeShims';

const EVENT_COUNT = 10_000;
const ROUNDS = 5;
const encoder = new TextEncoder();

interface Scenario {
  name: string;
  /** The reply's bytes, cut into the chunks the reader receives. */
  chunks: Uint8Array[];
}

interface Measurement {
  busyMs: number;
  longestTaskMs: number;
}

function tokenEvents(): string {
  let text = '';
  for (let i = 0; i < EVENT_COUNT; i++) {
    text += `data: ${JSON.stringify({ type: 'token', content: `tok${i % 10} ` })}\n\n`;
  }
  return text;
}

function scenarios(): Scenario[] {
  const whole = tokenEvents();
  const perEvent = whole.split(/(?<=\n\n)/).map((line) => encoder.encode(line));
  const bytes = encoder.encode(whole);
  const big: Uint8Array[] = [];
  for (let at = 0; at < bytes.length; at += 65_536) big.push(bytes.slice(at, at + 65_536));
  return [
    { name: 'one event per chunk', chunks: perEvent },
    { name: '64 KiB chunks', chunks: big },
    { name: 'whole reply in one chunk', chunks: [bytes] },
  ];
}

/**
 * One request through the engine. Busy time is everything between a chunk's
 * arrival and the reader asking for the next one, plus the start and the end
 * of the request; the waits for the next task are idle.
 */
async function measure(scenario: Scenario): Promise<Measurement> {
  localStorage.clear();
  const tasks: number[] = [];
  let taskStart = performance.now();
  let next = 0;
  const body = new ReadableStream<Uint8Array>(
    {
      async pull(controller) {
        tasks.push(performance.now() - taskStart);
        await nextTask();
        if (next < scenario.chunks.length) controller.enqueue(scenario.chunks[next++]);
        else controller.close();
        taskStart = performance.now();
      },
    },
    { highWaterMark: 0 },
  );
  const reply = { ok: true, status: 200, statusText: 'OK', body } as Response;
  const engine = createCompletionEngine({ fetch: async () => reply });
  let renders = 0;
  engine.subscribe(() => {
    renders += engine.getState().response.length > 0 ? 1 : 0;
  });

  taskStart = performance.now();
  await engine.submit('Write a long answer');
  tasks.push(performance.now() - taskStart);

  const expected = EVENT_COUNT * 5;
  if (engine.getState().response.length !== expected || renders < EVENT_COUNT) {
    throw new Error(
      `the answer was not collected (${engine.getState().response.length} characters)`,
    );
  }
  return {
    busyMs: tasks.reduce((sum, ms) => sum + ms, 0),
    longestTaskMs: Math.max(...tasks),
  };
}

const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

export async function main(): Promise<void> {
  installWebviewShims();
  const log = console.log;
  const rows: string[] = [];
  for (const scenario of scenarios()) {
    console.log = () => {};
    const runs: Measurement[] = [];
    try {
      await measure(scenario); // warm-up
      for (let round = 0; round < ROUNDS; round++) runs.push(await measure(scenario));
    } finally {
      console.log = log;
    }
    const busy = median(runs.map((run) => run.busyMs));
    const longest = median(runs.map((run) => run.longestTaskMs));
    rows.push(
      [
        scenario.name.padEnd(26),
        String(scenario.chunks.length).padStart(7),
        busy.toFixed(1).padStart(16),
        longest.toFixed(2).padStart(17),
        ((busy * 1000) / EVENT_COUNT).toFixed(2).padStart(10),
      ].join(''),
    );
  }
  log(`Chat stream: ${EVENT_COUNT} "token" events through the SSE reader and engine state updates`);
  log(`(median of ${ROUNDS} runs after a warm-up; one state update and notification per event)`);
  log('scenario                   chunks  main-thread ms  longest task ms  µs/event');
  for (const row of rows) log(row);
}
