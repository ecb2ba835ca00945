// Which screen a window shows, from its address: a path that starts with the
// prefix, or a fragment that starts with "#" and the prefix.

export interface WindowAddress {
  pathname: string;
  hash: string;
}

function matches(address: WindowAddress, prefix: string): boolean {
  return address.pathname.startsWith(prefix) || address.hash.startsWith(`#${prefix}`);
}

const currentAddress = (): WindowAddress => window.location;

export const isSettingsRoute = (address: WindowAddress = currentAddress()) =>
  matches(address, '/settings');
export const isAuthRoute = (address: WindowAddress = currentAddress()) => matches(address, '/auth');
export const isProfileRoute = (address: WindowAddress = currentAddress()) =>
  matches(address, '/profile');
export const isLoginRoute = (address: WindowAddress = currentAddress()) =>
  matches(address, '/login');

/**
 * The settings section the address names after "/settings/" (path or
 * fragment), or null; whether the page has such a section is its own business.
 */
export function settingsSectionIn(address: WindowAddress = currentAddress()): string | null {
  const match =
    /^\/settings\/([a-z-]+)\/?$/.exec(address.pathname) ??
    /^#\/settings\/([a-z-]+)\/?(?:[?]|$)/.exec(address.hash);
  return match ? match[1] : null;
}

export type Screen = 'settings' | 'auth' | 'profile' | 'login' | 'overlay';

/** The first matching screen, in order; the overlay when none matches. */
export function screenFor(address: WindowAddress = currentAddress()): Screen {
  if (isSettingsRoute(address)) return 'settings';
  if (isAuthRoute(address)) return 'auth';
  if (isProfileRoute(address)) return 'profile';
  if (isLoginRoute(address)) return 'login';
  return 'overlay';
}
