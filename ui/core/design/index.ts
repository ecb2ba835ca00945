export * from './design';
export { DESIGN_EVENTS_PATH, DESIGN_POLL_MS, startDesignSync, type DesignSync } from './sync';
export {
  DESIGN_PING_PATH,
  DESIGN_POST_PATH,
  pingDesignRelay,
  postDesign,
  type DesignRecord,
} from './relay';
export {
  chooseDesignStyle,
  createDesignPoster,
  DESIGN_DEFAULTS,
  DESIGN_POST_DELAY_MS,
  RELAY_STATUS_INTERVAL_MS,
  swatchIsChosen,
  watchRelayStatus,
  type DesignPoster,
  type StyleKind,
} from './choice';
