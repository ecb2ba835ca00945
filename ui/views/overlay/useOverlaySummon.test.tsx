import { render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { removeFakeHost } from '../../core/hostTesting';
import { QuestionBox } from './QuestionBox';

// A bridge that keeps the page's listeners, so the test can send the event.
function installHostWithEvents(invoke: (command: string) => Promise<unknown>) {
  const listeners = new Map<string, (event: { event: string; payload: unknown }) => void>();
  window.__QUENVAR_BRIDGE__ = {
    invoke,
    listen: async (event, callback) => {
      listeners.set(event, callback);
      return async () => {
        listeners.delete(event);
      };
    },
    emit: async () => undefined,
    emitTo: async () => undefined,
    onFocusChanged: () => () => {},
  };
  return (payload: unknown) =>
    listeners.get('overlay-summoned')?.({ event: 'overlay-summoned', payload });
}

describe('the global shortcut in the overlay', () => {
  afterEach(removeFakeHost);

  it('focuses the question box, and hides the overlay when pressed again from there', async () => {
    const invoke = vi.fn(async (_command: string) => null);
    const summon = installHostWithEvents(invoke);
    render(<QuestionBox value="" onChange={() => {}} onSubmit={() => {}} isLoading={false} />);
    const box = screen.getByRole('textbox', { name: 'Ask me anything...' });
    await vi.waitFor(() => expect(summon({ toggle: false })).toBeUndefined());
    await vi.waitFor(() => expect(document.activeElement).toBe(box));
    expect(invoke).not.toHaveBeenCalledWith('hide_window', undefined);

    summon({ toggle: true });
    expect(invoke).toHaveBeenCalledWith('hide_window', undefined);

    box.blur();
    summon({ toggle: true }); // active overlay, focus elsewhere: the box gets it
    expect(document.activeElement).toBe(box);
    expect(invoke.mock.calls.filter(([command]) => command === 'hide_window')).toHaveLength(1);
  });

  it('puts a question handed over by `quenvar ask` in the box, also one that waited for the page', async () => {
    const waiting = ['asked while loading', 'asked later'];
    const invoke = vi.fn(async (command: string) =>
      command === 'take_asked_text' ? (waiting.shift() ?? null) : null,
    );
    const summon = installHostWithEvents(invoke);
    const onChange = vi.fn();
    render(<QuestionBox value="" onChange={onChange} onSubmit={() => {}} isLoading={false} />);
    const box = screen.getByRole('textbox', { name: 'Ask me anything...' });
    await vi.waitFor(() => expect(onChange).toHaveBeenCalledWith('asked while loading'));
    expect(document.activeElement).toBe(box);

    box.blur();
    summon({ toggle: true, asked: true }); // asking never hides the overlay
    await vi.waitFor(() => expect(onChange).toHaveBeenLastCalledWith('asked later'));
    expect(document.activeElement).toBe(box);
    expect(invoke).not.toHaveBeenCalledWith('hide_window', undefined);

    summon({ toggle: false, asked: true }); // taken already: the box keeps its text
    await vi.waitFor(() =>
      expect(invoke.mock.calls.filter(([c]) => c === 'take_asked_text')).toHaveLength(3),
    );
    expect(onChange).toHaveBeenCalledTimes(2);
  });
});
