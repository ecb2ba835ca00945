import { useEffect, useState } from 'react';

import { watchSidecarStatus, type SidecarStatus } from '../../core/sidecarStatus';

/** The sidecar's status while mounted (ready until the host says otherwise). */
export function useSidecarStatus(): SidecarStatus {
  const [status, setStatus] = useState<SidecarStatus>({ state: 'ready', step: '', message: '' });
  useEffect(() => watchSidecarStatus(setStatus), []);
  return status;
}
