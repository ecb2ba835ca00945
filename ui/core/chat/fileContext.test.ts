// @vitest-environment jsdom
import { installFakeHost, removeFakeHost, type InvokeFn } from '../hostTesting';
import { loadFileContext } from './fileContext';

afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
});

const host = (answer: InvokeFn) => {
  const call = vi.fn<InvokeFn>(answer);
  installFakeHost(call);
  return call;
};

const file = (name: string, extra: Record<string, unknown>) => ({
  id: `id-${name}`,
  name,
  content: '',
  is_context_enabled: true,
  summary: null,
  ...extra,
});

describe('loadFileContext', () => {
  it('sends the optimized context as it is, even when empty', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {});
    const call = host(async () => []);
    await expect(loadFileContext()).resolves.toEqual([]);
    expect(call).toHaveBeenCalledTimes(1);
  });

  it('falls back to summaries of the enabled files', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const files = [
      file('notes.md', { summary: 'Meeting notes' }),
      file('a.txt', { summary: '  ', content: 'x'.repeat(250) }),
      file('', { content: 'short' }),
      file('emoji.txt', { content: 'x'.repeat(199) + '😀😀' }),
      file('off.txt', { is_context_enabled: false, summary: 'hidden' }),
    ];
    host(async (command) => {
      if (command === 'get_optimized_file_context') throw 'Failed to read index: gone';
      return files;
    });
    await expect(loadFileContext()).resolves.toEqual([
      'Meeting notes',
      `File a.txt: ${'x'.repeat(200)}...`,
      'File id-: short...',
      `File emoji.txt: ${'x'.repeat(199)}😀...`,
    ]);
    expect(warn.mock.calls[0][0]).toBe(
      'Failed to load optimized file context, falling back to summaries:',
    );
  });

  it('sends no context when both calls fail', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    host(async () => {
      throw 'no';
    });
    await expect(loadFileContext()).resolves.toBeUndefined();
    expect(error.mock.calls[0][0]).toBe('Failed to load file summaries:');
  });
});
