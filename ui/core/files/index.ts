export {
  announceUploadsChanged,
  confirmDeletion,
  deleteConfirmation,
  formatFileSize,
  formatUploadDate,
  onUploadsChanged,
  UPLOAD_ACCEPT,
  UPLOADS_CHANGED_EVENT,
} from './files';
