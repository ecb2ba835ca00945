export { startFakeGoogle } from './google.js';
export { startFakeProvider } from './model-provider.js';
