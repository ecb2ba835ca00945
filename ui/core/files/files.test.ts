// @vitest-environment jsdom
import { installFakeHost, removeFakeHost } from '../hostTesting';
import { confirmDeletion, formatFileSize, formatUploadDate } from './files';

describe('formatFileSize', () => {
  it.each([
    [0, '0 B'],
    [1, '1 B'],
    [512, '512 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536, '1.5 KB'],
    [1048575, '1024 KB'],
    [1048576, '1 MB'],
    [1024 ** 3, '1 GB'],
    [5.25 * 1024 ** 3, '5.3 GB'],
    [1024 ** 4, '1024 GB'],
  ])('%d bytes read "%s"', (size, text) => {
    expect(formatFileSize(size)).toBe(text);
  });
});

it('formatUploadDate says "Unknown date" for a date it cannot read', () => {
  expect(formatUploadDate('not a date')).toBe('Unknown date');
  expect(formatUploadDate('2026-12-16T10:05:00Z')).toMatch(/\d.* \d{2}:\d{2}/);
});

describe('confirmDeletion', () => {
  afterEach(() => {
    removeFakeHost();
    vi.restoreAllMocks();
  });

  it('asks the host for a native warning dialog and follows its answer', async () => {
    const confirm = vi.spyOn(window, 'confirm');
    const invoke = vi.fn().mockResolvedValueOnce(true).mockResolvedValueOnce(false);
    installFakeHost(invoke);
    expect(await confirmDeletion('a.txt')).toBe(true);
    expect(await confirmDeletion('a.txt')).toBe(false);
    expect(invoke).toHaveBeenCalledWith('show_confirm_dialog', {
      title: 'Confirm Delete',
      message: 'Delete "a.txt" permanently from this device?',
    });
    expect(confirm).not.toHaveBeenCalled();
  });

  it("uses the page's prompt outside the host, or when the host has no dialog", async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(false);
    expect(await confirmDeletion('b.md')).toBe(false);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    installFakeHost(async () => {
      throw new Error('Unknown command');
    });
    confirm.mockReturnValue(true);
    expect(await confirmDeletion('b.md')).toBe(true);
    expect(confirm).toHaveBeenCalledWith('Delete "b.md" permanently from this device?');
  });
});
