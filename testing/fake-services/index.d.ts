export type { CredentialsDir, FakeGoogle, GoogleCall, GoogleRoute } from './google.js';
export { startFakeGoogle } from './google.js';
export type {
  ErrorReply,
  FakeProvider,
  FakeProviderOptions,
  RecordedRequest,
  Reply,
  ToolCall,
  Turn,
  WireFormat,
} from './model-provider.js';
export { startFakeProvider } from './model-provider.js';
