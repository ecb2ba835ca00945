import { useEffect, useState } from 'react';

import { watchRelayStatus } from '../../core/design';

/** Whether the sidecar's design relay answers; asked only while the caller is shown. */
export function useRelayStatus(): boolean {
  const [connected, setConnected] = useState(false);
  useEffect(() => watchRelayStatus(setConnected), []);
  return connected;
}
