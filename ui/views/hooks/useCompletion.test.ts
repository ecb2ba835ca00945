import { act, renderHook } from '@testing-library/react';

import { sampleConversation } from '../../core/conversations/testing';
import { useCompletion } from './useCompletion';

const fire = (name: string, detail?: unknown) =>
  act(() => {
    window.dispatchEvent(new CustomEvent(name, { detail }));
  });

describe('useCompletion', () => {
  it('follows the conversation events of the window while mounted', () => {
    const { result, unmount } = renderHook(() => useCompletion());
    expect(result.current).toMatchObject({
      input: '',
      currentConversationId: null,
      enableVAD: false,
      micOpen: false,
      messageHistoryOpen: false,
    });

    act(() => result.current.setInput('draft'));
    fire('conversationSelected', sampleConversation('conv_1'));
    expect(result.current).toMatchObject({ currentConversationId: 'conv_1', input: '' });
    expect(result.current.conversationHistory).toHaveLength(2);

    fire('conversationDeleted', 'conv_other');
    expect(result.current.currentConversationId).toBe('conv_1');
    fire('conversationDeleted', 'conv_1');
    expect(result.current.currentConversationId).toBeNull();

    fire('conversationSelected', sampleConversation('conv_2'));
    fire('newConversation');
    expect(result.current).toMatchObject({ currentConversationId: null, conversationHistory: [] });

    const remove = vi.spyOn(window, 'removeEventListener');
    unmount();
    expect(remove.mock.calls.map((call) => call[0]).sort()).toEqual([
      'conversationDeleted',
      'conversationSelected',
      'newConversation',
    ]);
    remove.mockRestore();
  });

  it('keeps the view flags beside the engine state', () => {
    const { result } = renderHook(() => useCompletion());
    act(() => result.current.setMessageHistoryOpen(true));
    act(() => result.current.setState({ error: 'Transcription failed' }));
    expect(result.current).toMatchObject({
      messageHistoryOpen: true,
      error: 'Transcription failed',
    });
  });
});
