import { useState } from 'react';

/** Only web addresses are shown as pictures or links; anything else stays text. */
export function webAddress(value: string | null | undefined): string | null {
  const text = value?.trim() ?? '';
  return /^https?:\/\/\S+$/i.test(text) ? text : null;
}

/** A round picture, or the initials when there is none or it fails to load. */
export function Avatar({
  src,
  initials,
  size,
}: {
  src: string | null | undefined;
  initials: string;
  size: number;
}) {
  const address = webAddress(src);
  // Remembers which address failed, so a new address is tried afresh.
  const [failedAddress, setFailedAddress] = useState<string | null>(null);
  const failed = address !== null && failedAddress === address;
  const style = { width: size, height: size, fontSize: Math.round(size * 0.38) };
  return address && !failed ? (
    <img
      className="account-avatar"
      src={address}
      alt=""
      style={style}
      onError={() => setFailedAddress(address)}
    />
  ) : (
    <span className="account-avatar account-avatar--initials" aria-hidden style={style}>
      {initials}
    </span>
  );
}

/** The local date of a backend timestamp, or nothing when it cannot be read. */
export function localDate(timestamp: string | null | undefined): string {
  if (!timestamp) return '';
  const date = new Date(timestamp);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleDateString();
}
