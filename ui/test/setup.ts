import '@testing-library/jest-dom/vitest';

// jsdom has no ResizeObserver, which the Radix primitives of the panels need.
class NoResizeObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
}
globalThis.ResizeObserver ??= NoResizeObserver;
