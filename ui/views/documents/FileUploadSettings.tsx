import * as Collapsible from '@radix-ui/react-collapsible';
import { ChevronDown, File, Trash2 } from 'lucide-react';
import { useEffect, useState } from 'react';

import {
  deleteUploadedFile,
  listUploadedFiles,
  toggleFileContext,
  type FileInfo,
} from '../../core/commands';
import {
  announceUploadsChanged,
  confirmDeletion,
  formatFileSize,
  formatUploadDate,
  onUploadsChanged,
} from '../../core/files';
import { isInsideHost } from '../../core/host';

interface FileRowProps {
  file: FileInfo;
  busy: boolean;
  onToggle: () => void;
  onDelete: () => void;
}

function FileRow({ file, busy, onToggle, onDelete }: FileRowProps) {
  const enabled = file.is_context_enabled;
  return (
    <li className="file-row">
      <File size={15} className="file-row__icon" aria-hidden />
      <div className="file-row__text">
        <span className="file-row__name" title={file.name}>
          {file.name}
        </span>
        <span className="file-row__meta">
          {formatFileSize(file.size)} • {formatUploadDate(file.upload_date)}
        </span>
      </div>
      <span className={`badge ${enabled ? 'badge--success' : 'badge--muted'}`}>
        {enabled ? 'Enabled' : 'Disabled'}
      </span>
      <button
        type="button"
        className="button button--small"
        title={enabled ? 'Disable for context' : 'Enable for context'}
        disabled={busy}
        onClick={onToggle}
      >
        {enabled ? 'Disable' : 'Enable'}
      </button>
      <button
        type="button"
        className="button button--danger button--small button--icon"
        title="Delete file"
        aria-label="Delete file"
        disabled={busy}
        onClick={onDelete}
      >
        <Trash2 size={13} aria-hidden />
      </button>
    </li>
  );
}

/** The host's list; null when it cannot be read (the list on screen stays). */
async function readFiles(): Promise<FileInfo[] | null> {
  console.log('[FileUpload] Loading files\u2026');
  try {
    const list = (await listUploadedFiles()) ?? [];
    console.log('[FileUpload] Loaded', list.length, 'files');
    return list;
  } catch (error) {
    console.error('Failed to load files:', error);
    return null;
  }
}

/** Every uploaded file, with its context switch and delete button. */
export function FileUploadSettings({ showHeader = true }: { showHeader?: boolean }) {
  const [files, setFiles] = useState<FileInfo[]>([]);
  const [busyId, setBusyId] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    const refresh = () =>
      void readFiles().then((list) => {
        if (live && list) setFiles(list);
      });
    refresh();
    const stop = onUploadsChanged(refresh);
    return () => {
      live = false;
      stop();
    };
  }, []);

  const toggle = async (id: string) => {
    setBusyId(id);
    try {
      const record = await toggleFileContext(id);
      if (record) {
        setFiles((list) => list.map((file) => (file.id === id ? record : file)));
        announceUploadsChanged();
      }
    } catch (error) {
      console.error('Failed to toggle file context:', error);
    } finally {
      setBusyId(null);
    }
  };

  const remove = async (file: FileInfo) => {
    if (!(await confirmDeletion(file.name))) return;
    setBusyId(file.id);
    try {
      await deleteUploadedFile(file.id);
      // Outside the host the call was skipped: nothing was deleted.
      if (isInsideHost()) {
        setFiles((list) => list.filter((entry) => entry.id !== file.id));
        announceUploadsChanged();
      }
    } catch (error) {
      console.error('Failed to delete file:', error);
    } finally {
      setBusyId(null);
    }
  };

  return (
    <div className="file-list">
      {showHeader && (
        <header className="settings-heading">
          <h3>File Uploads</h3>
          <p>View uploaded files that provide context for AI conversations</p>
        </header>
      )}
      {files.length > 0 && (
        <Collapsible.Root className="file-list__block">
          <Collapsible.Trigger className="file-list__trigger spot">
            <span>Uploaded Files ({files.length})</span>
            <ChevronDown size={15} className="file-list__chevron" aria-hidden />
          </Collapsible.Trigger>
          <Collapsible.Content>
            <ul className="file-list__rows">
              {files.map((file) => (
                <FileRow
                  key={file.id}
                  file={file}
                  busy={busyId === file.id}
                  onToggle={() => void toggle(file.id)}
                  onDelete={() => void remove(file)}
                />
              ))}
            </ul>
          </Collapsible.Content>
        </Collapsible.Root>
      )}
    </div>
  );
}
