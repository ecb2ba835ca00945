import { invoke } from './host';

// One typed wrapper per host command: its name, its argument keys and its
// result live here and nowhere else, so that a misspelt name or key is a type
// error instead of a rejected call at run time. Each wrapper rejects with the
// host's error text, like `invoke`.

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

export interface PhysicalSize {
  width: number;
  height: number;
}

export interface PhysicalPosition {
  x: number;
  y: number;
}

export interface Monitor {
  position: PhysicalPosition;
  size: PhysicalSize;
  scaleFactor: number;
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
 * Sent to the overlay when the host remade the monitor over a new default
 * output (the user switched outputs or unplugged one), or could not.
 */
export const MEETING_AUDIO_EVENT = 'meeting-audio';
export type MeetingAudioMoved = { label: string } | { problem: string };

/** Resizes the calling window; the host knows which window called. */
export const setWindowHeight = (height: number) => invoke<void>('set_window_height', { height });

/** Hides the calling window (the overlay, put away by the global shortcut). */
export const hideWindow = () => invoke<void>('hide_window');

/** Sent to the overlay when the global shortcut or a second start brings it forward. */
export const OVERLAY_SUMMONED_EVENT = 'overlay-summoned';
export interface OverlaySummoned {
  /** The shortcut was pressed while the overlay was the active window. */
  toggle: boolean;
}

export const writeConversationToFile = (conversationData: string, filename: string) =>
  invoke<void>('write_conversation_to_file', { conversationData, filename });

export const isGoogleConnected = () => invoke<boolean>('is_google_connected');

export const connectGoogleSuite = () => invoke<string>('connect_google_suite');

export const disconnectGoogleSuite = () => invoke<string>('disconnect_google_suite');

/** The bytes travel as Base64 (see the bridge in host.ts), not as a list of numbers. */
export const uploadFile = (fileData: Uint8Array, filename: string) =>
  invoke<FileInfo>('upload_file', { fileData, filename });

export const uploadFileFromPath = (filePath: string, filename: string) =>
  invoke<FileInfo>('upload_file_from_path', { filePath, filename });

export const listUploadedFiles = () => invoke<FileInfo[]>('list_uploaded_files');

export const deleteUploadedFile = (fileId: string) =>
  invoke<void>('delete_uploaded_file', { fileId });

export const toggleFileContext = (fileId: string) =>
  invoke<FileInfo>('toggle_file_context', { fileId });

export const extractFileContent = (fileId: string) =>
  invoke<string>('extract_file_content', { fileId });

export const getFileContext = () => invoke<string[]>('get_file_context');

export const getOptimizedFileContext = () => invoke<string[]>('get_optimized_file_context');

export const wipeUploadedFiles = () => invoke<void>('wipe_uploaded_files');

export const deleteFilesByConversation = (conversationId: string) =>
  invoke<number>('delete_files_by_conversation', { conversationId });

export const countFilesByConversation = (conversationId: string) =>
  invoke<number>('count_files_by_conversation', { conversationId });

export const linkEnabledFilesToConversation = (conversationId: string) =>
  invoke<number>('link_enabled_files_to_conversation', { conversationId });

export const getRuntimeSettings = () => invoke<RuntimeSettings | null>('get_runtime_settings');

/**
 * The access token the sidecar was started with, or null when it needs none.
 * Hosts older than the token do not have this command.
 */
export const getSidecarToken = () => invoke<string | null>('get_sidecar_token');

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

export const closeSettingsWindow = () => invoke<void>('close_settings_window');

// ---- Commands of the framework ----
// The event commands ("event.listen", "event.emit", ...) are the bridge's own
// business: use `listen`, `emit` and `emitTo` of host.ts.

export const appName = () => invoke<string>('app.name');
export const appVersion = () => invoke<string>('app.version');
export const appIdentifier = () => invoke<string>('app.identifier');
export const appFrameworkVersion = () => invoke<string>('app.framework_version');

/** The labels of the open windows. */
export const windowList = () => invoke<string[]>('window.list');
export const webviewList = () => invoke<string[]>('webview.list');

// Window queries name a window by its label; without one they ask about the
// calling window.
const windowArgs = (label?: string) => (label === undefined ? {} : { label });
export const windowTitle = (label?: string) => invoke<string>('window.title', windowArgs(label));
export const windowInnerSize = (label?: string) =>
  invoke<PhysicalSize>('window.inner_size', windowArgs(label));
export const windowOuterSize = (label?: string) =>
  invoke<PhysicalSize>('window.outer_size', windowArgs(label));
export const webviewSize = (label?: string) =>
  invoke<PhysicalSize>('webview.size', windowArgs(label));
export const windowOuterPosition = (label?: string) =>
  invoke<PhysicalPosition>('window.outer_position', windowArgs(label));
export const windowScaleFactor = (label?: string) =>
  invoke<number>('window.scale_factor', windowArgs(label));
export const windowIsVisible = (label?: string) =>
  invoke<boolean>('window.is_visible', windowArgs(label));
export const windowIsFocused = (label?: string) =>
  invoke<boolean>('window.is_focused', windowArgs(label));
export const primaryMonitor = () => invoke<Monitor | null>('window.primary_monitor');
export const monitors = () => invoke<Monitor[]>('window.monitors');

export const pathBasename = (path: string) => invoke<string>('path.basename', { path });
export const pathDirname = (path: string) => invoke<string>('path.dirname', { path });
/** The extension without its dot; empty when there is none. */
export const pathExtname = (path: string) => invoke<string>('path.extname', { path });
export const pathNormalize = (path: string) => invoke<string>('path.normalize', { path });
export const pathIsAbsolute = (path: string) => invoke<boolean>('path.is_absolute', { path });
export const pathJoin = (paths: string[]) => invoke<string>('path.join', { paths });
/** The paths joined onto the host's working directory. */
export const pathResolve = (paths: string[]) => invoke<string>('path.resolve', { paths });

/** Opens an http(s), mailto or tel address in the system's default handler. */
export const openUrl = (url: string) => invoke<void>('opener.open_url', { url });

/** Asks the configured release feed whether a newer version exists. */
export const checkForUpdate = () => invoke<UpdateCheck | undefined>('updater.check');
