import { AGENT_SERVER_URL } from '../config';
import { loadSidecarToken, withSidecarToken } from '../sidecar';
import type { DesignStyle, Theme } from './design';

// Posting to the sidecar's design relay and asking whether it runs. Both go
// with the sidecar's access token, like every request to it.

export const DESIGN_POST_PATH = '/design';
export const DESIGN_PING_PATH = '/design/ping';
/** The relay by host name, for when the loopback address cannot be reached. */
export const RELAY_BY_NAME = 'http://localhost:8765';

/** A design change for the other windows: any of the three. */
export interface DesignRecord {
  accent?: DesignStyle;
  gradient?: DesignStyle;
  theme?: Theme;
}

/**
 * Posts `record` to the relay on the loopback address and on the host by
 * name. The request may outlive the page (a window closing right after a
 * change); failures are of no consequence, since the other paths carry the
 * change too.
 */
export async function postDesign(record: DesignRecord, send: typeof fetch = fetch): Promise<void> {
  const headers = withSidecarToken(
    { 'Content-Type': 'application/json' },
    await loadSidecarToken(),
  );
  const body = JSON.stringify(record);
  await Promise.all(
    [AGENT_SERVER_URL, RELAY_BY_NAME].map((base) =>
      send(base + DESIGN_POST_PATH, { method: 'POST', headers, body, keepalive: true }).catch(
        () => undefined,
      ),
    ),
  );
}

/** Whether the relay answers; the host by name is asked only when the loopback address fails. */
export async function pingDesignRelay(send: typeof fetch = fetch): Promise<boolean> {
  const headers = withSidecarToken({}, await loadSidecarToken());
  for (const base of [AGENT_SERVER_URL, RELAY_BY_NAME]) {
    try {
      const reply = await send(base + DESIGN_PING_PATH, { headers });
      if (reply.ok) return true;
    } catch {
      // Not reachable there: try the next address.
    }
  }
  return false;
}
