import { FileText, LoaderCircle, Upload } from 'lucide-react';
import { useRef, useState, type ChangeEvent } from 'react';

import { uploadFile, type FileInfo } from '../../core/commands';
import { announceUploadsChanged, formatFileSize, UPLOAD_ACCEPT } from '../../core/files';
import { holdFocusLoss } from '../../core/focusHold';

type UploadStatus =
  { success: true; message: string; file: FileInfo } | { success: false; message: string };

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** "Upload Documents": sends one chosen file's bytes to the host. */
export function FileUploadControl() {
  const input = useRef<HTMLInputElement>(null);
  const [uploading, setUploading] = useState(false);
  const [status, setStatus] = useState<UploadStatus | null>(null);

  const upload = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    if (!file) return;
    console.log('[FileUpload] Uploading', file.name);
    setUploading(true);
    setStatus(null);
    try {
      // Bytes, not a list of numbers: the bridge sends them as Base64.
      const bytes = new Uint8Array(await file.arrayBuffer());
      console.log('[FileUpload] Read', file.name, bytes.length, 'bytes,', file.type || 'no type');
      const record = await uploadFile(bytes, file.name);
      setStatus({ success: true, message: `Successfully uploaded "${file.name}"`, file: record });
      announceUploadsChanged();
      console.log('[FileUpload] Uploaded', record);
    } catch (error) {
      console.error('[FileUpload] Upload failed:', error);
      setStatus({ success: false, message: `Upload failed: ${errorText(error)}` });
    } finally {
      setUploading(false);
      // The same file can then be chosen again.
      if (input.current) input.current.value = '';
    }
  };

  return (
    <div className="upload">
      <input
        ref={input}
        type="file"
        accept={UPLOAD_ACCEPT}
        className="upload__input"
        data-testid="upload-input"
        onChange={(event) => void upload(event)}
        hidden
      />
      <button
        type="button"
        className="button button--wide spot"
        disabled={uploading}
        onClick={() => {
          // The chooser takes the window's focus; keep the panel open meanwhile.
          const release = holdFocusLoss();
          const picker = input.current;
          for (const event of ['change', 'cancel'] as const)
            picker?.addEventListener(event, release, { once: true });
          window.addEventListener('focus', release, { once: true });
          picker?.click();
        }}
      >
        {uploading ? (
          <>
            <LoaderCircle size={15} className="spinner" aria-hidden />
            Uploading...
          </>
        ) : (
          <>
            <Upload size={15} aria-hidden />
            Upload Documents
          </>
        )}
      </button>
      {status?.success === true && status.file && (
        <div className="upload-status upload-status--success" role="status">
          <FileText size={16} aria-hidden />
          <div>
            <p className="upload-status__message">{status.message}</p>
            <p className="upload-status__detail">Type: {status.file.file_type}</p>
            <p className="upload-status__detail">Size: {formatFileSize(status.file.size)}</p>
            <p className="upload-status__detail">
              Context: {status.file.is_context_enabled ? 'Enabled' : 'Disabled'}
            </p>
          </div>
        </div>
      )}
      {status?.success === false && (
        <div className="upload-status upload-status--failure" role="alert">
          <span className="upload-status__dot" aria-hidden />
          <p className="upload-status__message">{status.message}</p>
        </div>
      )}
      <ul className="upload__help">
        <li>• Supported formats: PDF, images, text, code, and data files</li>
        <li>• Files are stored locally and provide context for AI conversations</li>
        <li>• You can enable/disable individual files for context</li>
      </ul>
    </div>
  );
}
