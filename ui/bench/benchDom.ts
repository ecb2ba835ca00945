// A document for rendering React under Node, installed when this module is
// evaluated: import it before anything that loads React DOM.
import { JSDOM } from 'jsdom';

const dom = new JSDOM('<!doctype html><html><body></body></html>', {
  url: 'http://127.0.0.1/',
  pretendToBeVisual: true,
});
const quietBridge = {
  invoke: async (command: string) => (command === 'get_app_version' ? '0.0.0' : undefined),
  listen: async () => async () => {},
  emit: async () => undefined,
  emitTo: async () => undefined,
  onFocusChanged: () => () => {},
};
Object.assign(dom.window, { __QUENVAR_BRIDGE__: quietBridge });
// The window's names (document, getComputedStyle, Event, HTMLElement...)
// become globals, as in a page; Node keeps its timers, console and streams.
const NODE_OWN = new Set([
  'console',
  'process',
  'setTimeout',
  'clearTimeout',
  'setInterval',
  'clearInterval',
  'setImmediate',
  'clearImmediate',
  'queueMicrotask',
  'performance',
  'TextEncoder',
  'TextDecoder',
  'ReadableStream',
  'WritableStream',
  'TransformStream',
  'fetch',
  'Request',
  'Response',
  'Headers',
  'URL',
  'URLSearchParams',
  'structuredClone',
  'crypto',
]);
const page = dom.window as unknown as Record<string, unknown>;
for (const key of Object.getOwnPropertyNames(page)) {
  const own = Object.getOwnPropertyDescriptor(globalThis, key);
  if (NODE_OWN.has(key) || key.startsWith('_') || (own && !own.configurable)) continue;
  Object.defineProperty(globalThis, key, {
    value: key === 'window' ? dom.window : page[key],
    configurable: true,
    writable: true,
  });
}
