import { loadFileContext } from './fileContext';

afterEach(() => vi.restoreAllMocks());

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
    const call = vi.fn(async () => [] as never);
    await expect(loadFileContext(call)).resolves.toEqual([]);
    expect(call).toHaveBeenCalledTimes(1);
  });

  it('falls back to summaries of the enabled files', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const files = [
      file('notes.md', { summary: 'Meeting notes' }),
      file('a.txt', { summary: '  ', content: 'x'.repeat(250) }),
      file('', { content: 'short' }),
      file('off.txt', { is_context_enabled: false, summary: 'hidden' }),
    ];
    const call = vi.fn(async (command: string) => {
      if (command === 'get_optimized_file_context') throw 'Failed to read index: gone';
      return files as never;
    });
    await expect(loadFileContext(call)).resolves.toEqual([
      'Meeting notes',
      `File a.txt: ${'x'.repeat(200)}...`,
      'File id-: short...',
    ]);
    expect(warn.mock.calls[0][0]).toBe(
      'Failed to load optimized file context, falling back to summaries:',
    );
  });

  it('sends no context when both calls fail', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const call = vi.fn(async () => {
      throw 'no';
    });
    await expect(loadFileContext(call)).resolves.toBeUndefined();
    expect(error.mock.calls[0][0]).toBe('Failed to load file summaries:');
  });
});
