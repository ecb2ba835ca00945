import { invoke } from './host';

// One typed wrapper per host command the UI calls: its name, its argument keys
// and its result live here and nowhere else, so that a misspelt name or key is
// a type error instead of a rejected call at run time. A command the UI does
// not call has no wrapper: unused, nothing would check it against the host's
// registry. Each wrapper rejects with the host's error text, like `invoke`.

/** One uploaded file as the host's index holds it. */
export interface FileInfo {
  /** A random version 4 UUID. */
  id: string;
  name: string;
  file_type: string;
  /** Bytes. */
  size: number;
  /** RFC 3339. */
  upload_date: string;
  /** The extracted text. */
  content: string;
  is_context_enabled: boolean;
  summary: string;
  conversation_id: string | null;
}

export interface UpdateCheck {
  available: boolean;
  currentVersion: string;
  version: string;
}

/**
 * Run-time settings of the host (its environment). A null value means "not
 * set": the page keeps its own default. Bases carry no version path.
 */
export interface RuntimeSettings {
  apiBases: {
    openai: string | null;
    anthropic: string | null;
    xai: string | null;
    gemini: string | null;
  };
  productSiteUrl: string | null;
  sourceUrl: string | null;
  /** The accounts backend: its address and public client key (hosts before accounts lack it). */
  accounts?: { url: string | null; key: string | null };
  /** The web page a sign-up's confirmation link opens (default: the product site's). */
  accountsConfirmationUrl?: string | null;
  /** Where speech is sent to be transcribed (default: the OpenAI base). */
  transcriptionApiBase?: string | null;
  /** Where the voice detector's model and runtime files are served from (default: the app). */
  voiceAssetBase?: string | null;
}

/** A PNG of the screen under the overlay, taken with the overlay hidden. */
export interface ScreenCapture {
  type: 'image/png';
  base64: string;
  /** Pixels, at most 2048 on the long side. */
  width: number;
  height: number;
}

// ---- Commands of the application ----

export const greet = (name: string) => invoke<string>('greet', { name });

export const getAppVersion = () => invoke<string>('get_app_version');

/** Answered to the overlay window only; rejects with a readable text where the screen cannot be read. */
export const captureScreen = () => invoke<ScreenCapture>('capture_screen');

/**
 * Makes the monitor of the default sound output visible among the page's
 * audio inputs (the overlay only); answers the label it is listed under.
 */
export const openMeetingAudio = () => invoke<{ label: string }>('open_meeting_audio');

/** Removes what `openMeetingAudio` added to the sound server. */
export const closeMeetingAudio = () => invoke<null>('close_meeting_audio');

/**
 * The applications in a call for ten seconds or more: recording an input
 * while playing to an output (the overlay only).
 */
export const listMeetingCalls = () =>
  invoke<{ calls: { application: string }[] }>('list_meeting_calls');

/**
 * Sent to the overlay when the host remade the monitor over a new default
 * output (the user switched outputs or unplugged one), or could not.
 */
export const MEETING_AUDIO_EVENT = 'meeting-audio';
export type MeetingAudioMoved = { label: string } | { problem: string };

/** Resizes the calling window; the host knows which window called. */
export const setWindowHeight = (height: number) => invoke<void>('set_window_height', { height });

/** Hides the calling window (the overlay, put away by the global shortcut). */
export const hideWindow = () => invoke<void>('hide_window');

/**
 * Sent to the overlay when the global shortcut, `quenvar toggle`, `quenvar ask`
 * or a second start brings it forward.
 */
export const OVERLAY_SUMMONED_EVENT = 'overlay-summoned';
export interface OverlaySummoned {
  /** The shortcut (or `quenvar toggle`) came while the overlay was the active window. */
  toggle: boolean;
  /** `quenvar ask` handed over a question: take it with takeAskedText. */
  asked?: boolean;
}

/** The question `quenvar ask` handed over, once; null when none waits. */
export const takeAskedText = () => invoke<string | null>('take_asked_text');

export const writeConversationToFile = (conversationData: string, filename: string) =>
  invoke<void>('write_conversation_to_file', { conversationData, filename });

export const isGoogleConnected = () => invoke<boolean>('is_google_connected');

export const connectGoogleSuite = () => invoke<string>('connect_google_suite');

export const disconnectGoogleSuite = () => invoke<string>('disconnect_google_suite');

/** The bytes travel as Base64 (see the bridge in host.ts), not as a list of numbers. */
export const uploadFile = (fileData: Uint8Array, filename: string) =>
  invoke<FileInfo>('upload_file', { fileData, filename });

export const listUploadedFiles = () => invoke<FileInfo[]>('list_uploaded_files');

export const deleteUploadedFile = (fileId: string) =>
  invoke<void>('delete_uploaded_file', { fileId });

export const toggleFileContext = (fileId: string) =>
  invoke<FileInfo>('toggle_file_context', { fileId });

export const getOptimizedFileContext = () => invoke<string[]>('get_optimized_file_context');

export const linkEnabledFilesToConversation = (conversationId: string) =>
  invoke<number>('link_enabled_files_to_conversation', { conversationId });

export const getRuntimeSettings = () => invoke<RuntimeSettings | null>('get_runtime_settings');

/**
 * The access token the sidecar was started with, or null when it needs none.
 * Hosts older than the token do not have this command.
 */
export const getSidecarToken = () => invoke<string | null>('get_sidecar_token');

/** The sidecar's state as the host last saw it (see sidecarStatus.ts for its shape). */
export const getSidecarStatus = () => invoke<unknown>('get_sidecar_status');

/** A native warning dialog; true when the user confirms. */
export const showConfirmDialog = (title: string, message: string) =>
  invoke<boolean>('show_confirm_dialog', { title, message });

/**
 * A profile picture as a data URL the page's content policy lets it show:
 * the host fetches an https address and answers only a small PNG, JPEG, GIF
 * or WebP (the settings window only).
 */
export const fetchAvatar = (url: string) => invoke<string>('fetch_avatar', { url });

export const openAuthWindow = () => invoke<void>('open_auth_window');

export const closeAuthWindow = () => invoke<void>('close_auth_window');

export const openSettingsWindow = () => invoke<void>('open_settings_window');

// ---- Commands of the framework ----
// The event commands ("event.listen", "event.emit", ...) are the bridge's own
// business: use `listen`, `emit` and `emitTo` of host.ts.

/** Opens an http(s), mailto or tel address in the system's default handler. */
export const openUrl = (url: string) => invoke<void>('opener.open_url', { url });

/** Asks the configured release feed whether a newer version exists. */
export const checkForUpdate = () => invoke<UpdateCheck | undefined>('updater.check');

// ---- Secrets: the settings' API keys and the sidecar's proof ----

/** Where the host keeps secrets: the desktop's keyring, or a private file without one. */
export interface SecretStorage {
  backend: 'keyring' | 'file';
}

/** The stored value, or null when there is none. */
export const readSecret = (kind: string, id: string) =>
  invoke<string | null>('read_secret', { kind, id });

export const storeSecret = (kind: string, id: string, value: string) =>
  invoke<null>('store_secret', { kind, id, value });

export const deleteSecret = (kind: string, id: string) =>
  invoke<null>('delete_secret', { kind, id });

export const secretStorage = () => invoke<SecretStorage>('secret_storage');

/**
 * The secret the sidecar this host started proves itself with, or null when
 * there is none. It never goes into a request. Hosts older than the proof do
 * not have this command.
 */
export const getSidecarProofKey = () => invoke<string | null>('get_sidecar_proof_key');

// ---- Meeting records and their notes ----

/** Replaces the meeting's record in the app's data folder. */
export const saveMeetingRecord = (meetingId: string, record: unknown) =>
  invoke<null>('save_meeting_record', { meetingId, record });

/** The meeting's record, or null when there is none. */
export const loadMeetingRecord = <Record>(meetingId: string) =>
  invoke<Record | null>('load_meeting_record', { meetingId });

/** Every meeting's record without its lines ("lineCount" instead), oldest first. */
export const listMeetingRecords = <Summary>() => invoke<Summary[]>('list_meeting_records');

export const deleteMeetingRecord = (meetingId: string) =>
  invoke<null>('delete_meeting_record', { meetingId });

/** Where notes are exported unless the user chose a folder. */
export const defaultNotesFolder = () => invoke<string>('default_notes_folder');

/** Writes the notes as `fileName` in `folder` (the default when absent); answers the path written. */
export const exportMeetingNotes = (markdown: string, fileName: string, folder?: string) =>
  invoke<string>('export_meeting_notes', { markdown, fileName, ...(folder ? { folder } : {}) });
