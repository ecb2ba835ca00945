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

export type Screen = 'settings' | 'auth' | 'profile' | 'login' | 'overlay';

/** The first matching screen, in order; the overlay when none matches. */
export function screenFor(address: WindowAddress = currentAddress()): Screen {
  if (isSettingsRoute(address)) return 'settings';
  if (isAuthRoute(address)) return 'auth';
  if (isProfileRoute(address)) return 'profile';
  if (isLoginRoute(address)) return 'login';
  return 'overlay';
}
