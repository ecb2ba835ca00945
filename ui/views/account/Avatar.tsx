import { useEffect, useState } from 'react';

import { avatarAddress, loadAvatar } from '../../core/accounts/avatar';

/** An address typed into a field settles for this long before its picture is fetched. */
export const AVATAR_SETTLE_MS = 400;

/** Only web addresses are shown as links; anything else stays text. */
export function webAddress(value: string | null | undefined): string | null {
  const text = value?.trim() ?? '';
  return /^https?:\/\/\S+$/i.test(text) ? text : null;
}

/** The picture at `src` as a data URL once the host has fetched it; null until then or without one. */
function useAvatarPicture(src: string | null | undefined): string | null {
  const address = avatarAddress(src);
  const [shown, setShown] = useState<{ address: string; picture: string | null } | null>(null);
  useEffect(() => {
    if (!address) return;
    let live = true;
    const timer = setTimeout(() => {
      void loadAvatar(address).then((picture) => {
        if (live) setShown({ address, picture });
      });
    }, AVATAR_SETTLE_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [address]);
  return shown !== null && shown.address === address ? shown.picture : null;
}

/** A round picture, or the initials while it loads, when there is none or it fails. */
export function Avatar({
  src,
  initials,
  size,
}: {
  src: string | null | undefined;
  initials: string;
  size: number;
}) {
  const picture = useAvatarPicture(src);
  // Remembers which picture failed to decode, so a new one is tried afresh.
  const [failedPicture, setFailedPicture] = useState<string | null>(null);
  const style = { width: size, height: size, fontSize: Math.round(size * 0.38) };
  return picture && picture !== failedPicture ? (
    <img
      className="account-avatar"
      src={picture}
      alt=""
      style={style}
      onError={() => setFailedPicture(picture)}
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
