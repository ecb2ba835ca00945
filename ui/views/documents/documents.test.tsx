import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';

import type { FileInfo } from '../../core/commands';
import type { Mock } from 'vitest';

import { installFakeHost, removeFakeHost, type InvokeFn } from '../../core/hostTesting';
import { FileUploadControl } from './FileUploadControl';
import { FileUploadSettings } from './FileUploadSettings';

// The documents block against a fake host that keeps its files in memory.

let files: FileInfo[];
let invoke: Mock<InvokeFn>;
let confirmAnswer: boolean;

const record = (id: string, name: string, size: number, enabled = true): FileInfo => ({
  id,
  name,
  file_type: 'text/plain',
  size,
  upload_date: '2026-12-16T10:05:00Z',
  content: '',
  is_context_enabled: enabled,
  summary: '',
  conversation_id: null,
});

beforeEach(() => {
  files = [];
  confirmAnswer = true;
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  invoke = vi.fn<InvokeFn>(async (command, args = {}) => {
    switch (command) {
      case 'list_uploaded_files':
        return files.map((file) => ({ ...file }));
      case 'upload_file': {
        const bytes = args.fileData as Uint8Array;
        if (String(args.filename).startsWith('latin1'))
          throw new Error('Failed to upload file: invalid UTF-8');
        const file = record(`id-${files.length + 1}`, String(args.filename), bytes.length);
        files.push(file);
        return file;
      }
      case 'toggle_file_context': {
        const file = files.find((entry) => entry.id === args.fileId)!;
        file.is_context_enabled = !file.is_context_enabled;
        return { ...file };
      }
      case 'delete_uploaded_file':
        files = files.filter((entry) => entry.id !== args.fileId);
        return null;
      case 'show_confirm_dialog':
        return confirmAnswer;
    }
    throw new Error(`unexpected ${command}`);
  });
  installFakeHost(invoke);
});
afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
});

function renderBlock() {
  const user = userEvent.setup();
  render(
    <>
      <FileUploadControl />
      <FileUploadSettings showHeader={false} />
    </>,
  );
  return user;
}

const chooseFile = (user: ReturnType<typeof userEvent.setup>, name: string, text: string) =>
  user.upload(screen.getByTestId('upload-input'), new File([text], name, { type: 'text/plain' }));

const openList = async (user: ReturnType<typeof userEvent.setup>, count: number) => {
  await user.click(await screen.findByRole('button', { name: `Uploaded Files (${count})` }));
  return screen.getAllByRole('listitem').filter((item) => item.classList.contains('file-row'));
};

describe('the documents block', () => {
  it('shows nothing for an empty list, and no header when asked not to', async () => {
    renderBlock();
    await waitFor(() => expect(invoke).toHaveBeenCalledWith('list_uploaded_files', undefined));
    expect(screen.queryByText(/Uploaded Files/)).not.toBeInTheDocument();
    expect(screen.queryByText('File Uploads')).not.toBeInTheDocument();
  });

  it('uploads the bytes as a typed array, reports it, and the list reloads with the new file', async () => {
    const user = renderBlock();
    await chooseFile(user, 'notes.txt', 'héllo');
    const status = await screen.findByRole('status');
    expect(status).toHaveTextContent('Successfully uploaded "notes.txt"');
    expect(status).toHaveTextContent('Type: text/plain');
    expect(status).toHaveTextContent('Size: 6 B');
    expect(status).toHaveTextContent('Context: Enabled');
    const [, args] = invoke.mock.calls.find(([command]) => command === 'upload_file')!;
    expect(args!.fileData).toBeInstanceOf(Uint8Array);
    expect(Array.from(args!.fileData as Uint8Array)).toEqual([
      ...new TextEncoder().encode('héllo'),
    ]);

    // The same file again: a second entry.
    await chooseFile(user, 'notes.txt', 'héllo');
    const rows = await openList(user, 2);
    expect(rows).toHaveLength(2);
    expect(within(rows[0]).getByText('Enabled')).toBeInTheDocument();
    expect(rows[0]).toHaveTextContent(/6 B • .+\d{2}:\d{2}/);
  });

  it("shows a failed upload with the host's message", async () => {
    const user = renderBlock();
    await chooseFile(user, 'latin1.txt', 'x');
    expect(await screen.findByRole('alert')).toHaveTextContent(
      'Upload failed: Failed to upload file: invalid UTF-8',
    );
    expect(screen.getByRole('button', { name: /Upload Documents/ })).toBeEnabled();
  });

  it('switches a file off at once and back on', async () => {
    files = [record('a', 'a.txt', 1536), record('b', 'b.txt', 10)];
    const user = renderBlock();
    const [row] = await openList(user, 2);
    expect(row).toHaveTextContent('1.5 KB');
    await user.click(within(row).getByTitle('Disable for context'));
    expect(await within(row).findByText('Disabled')).toBeInTheDocument();
    expect(within(row).getByRole('button', { name: 'Enable' })).toBeInTheDocument();
    expect(invoke).toHaveBeenCalledWith('toggle_file_context', { fileId: 'a' });
    await user.click(within(row).getByTitle('Enable for context'));
    expect(await within(row).findByText('Enabled')).toBeInTheDocument();
  });

  it('deletes only after the native confirmation, and a refusal sends nothing', async () => {
    files = [record('a', 'a.txt', 1), record('b', 'b.txt', 2)];
    const user = renderBlock();
    let rows = await openList(user, 2);
    confirmAnswer = false;
    await user.click(within(rows[0]).getByTitle('Delete file'));
    await waitFor(() =>
      expect(invoke).toHaveBeenCalledWith('show_confirm_dialog', {
        title: 'Confirm Delete',
        message: 'Delete "a.txt" permanently from this device?',
      }),
    );
    expect(invoke).not.toHaveBeenCalledWith('delete_uploaded_file', expect.anything());

    confirmAnswer = true;
    await user.click(within(rows[0]).getByTitle('Delete file'));
    await screen.findByRole('button', { name: 'Uploaded Files (1)' });
    rows = screen.getAllByRole('listitem').filter((item) => item.classList.contains('file-row'));
    expect(rows.map((row) => within(row).getByTitle(/\.txt$/).textContent)).toEqual(['b.txt']);
  });
});
