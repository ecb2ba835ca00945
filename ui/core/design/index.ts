export * from './design';
export { DESIGN_EVENTS_PATH, DESIGN_POLL_MS, startDesignSync, type DesignSync } from './sync';
export {
  DESIGN_PING_PATH,
  DESIGN_POST_PATH,
  pingDesignRelay,
  postDesign,
  type DesignRecord,
} from './relay';
