import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { StartQueue } from '../src/chat/start-queue.js';

/** Resolves after the immediates already queued, i.e. at the end of this turn's check phase. */
const endOfTurn = () => new Promise<void>((resolve) => setImmediate(resolve));

describe('start queue', () => {
  it('lets waiting starts through one per event-loop turn, in arrival order', async () => {
    const queue = new StartQueue();
    const started: number[] = [];
    for (const n of [1, 2, 3]) void queue.turn().then(() => started.push(n));
    assert.deepEqual(started, [], 'nothing starts inside the turn that asked');
    await endOfTurn();
    assert.deepEqual(started, [1]);
    await endOfTurn();
    assert.deepEqual(started, [1, 2]);
    await endOfTurn();
    assert.deepEqual(started, [1, 2, 3]);
  });

  it('serves a start that arrives after the queue has emptied', async () => {
    const queue = new StartQueue();
    await queue.turn();
    await queue.turn();
  });
});
