export * from './design';
export { DESIGN_EVENTS_PATH, DESIGN_POLL_MS, startDesignSync, type DesignSync } from './sync';
