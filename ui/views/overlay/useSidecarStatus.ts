import { useEffect, useState } from 'react';

import { SIDECAR_READY, watchSidecarStatus, type SidecarStatus } from '../../core/sidecarStatus';

/** The sidecar's status while mounted (ready until the host says otherwise). */
export function useSidecarStatus(): SidecarStatus {
  const [status, setStatus] = useState<SidecarStatus>(SIDECAR_READY);
  useEffect(() => watchSidecarStatus(setStatus), []);
  return status;
}
