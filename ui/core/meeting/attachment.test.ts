import { createTranscriptAttachment } from './attachment';

describe('attaching the meeting transcript to questions', () => {
  it('attaches with listening and keeps it after listening stops, until removed', () => {
    let clock = 100;
    const attachment = createTranscriptAttachment(() => clock);
    expect(attachment.getState()).toEqual({ attached: false, listening: false, stoppedAt: null });
    attachment.setListening(true);
    expect(attachment.getState().attached).toBe(true);
    clock = 500;
    attachment.setListening(false);
    expect(attachment.getState()).toEqual({ attached: true, listening: false, stoppedAt: 500 });
    attachment.detach();
    expect(attachment.getState().attached).toBe(false);
    attachment.attach();
    expect(attachment.getState().attached).toBe(true);
  });

  it.each([
    ['while listening: the meeting goes on', true, true],
    ['after listening stopped: the new conversation does not get it', false, false],
  ])('on a change of conversation %s', (_, listening, attached) => {
    const attachment = createTranscriptAttachment();
    attachment.setListening(true);
    if (!listening) attachment.setListening(false);
    attachment.conversationChanged();
    expect(attachment.getState().attached).toBe(attached);
  });

  it('attaches again when listening starts again, and tells only of real changes', () => {
    const attachment = createTranscriptAttachment();
    const seen = vi.fn();
    attachment.subscribe(seen);
    attachment.setListening(true);
    attachment.detach();
    attachment.detach();
    attachment.setListening(true);
    expect(seen).toHaveBeenCalledTimes(2);
    attachment.setListening(false);
    attachment.setListening(true);
    expect(attachment.getState()).toEqual({ attached: true, listening: true, stoppedAt: null });
  });
});
