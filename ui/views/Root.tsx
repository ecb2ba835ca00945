import { lazy, Suspense } from 'react';

import { screenFor, type WindowAddress } from '../core/routes';
import { AccountsBackendProvider, AuthProvider } from './account/AuthProvider';
import { OverlayScreen } from './screens/OverlayScreen';
import { SettingsAccountBridge } from './settings/SettingsAccountBridge';
import { ThemeProvider } from './theme/ThemeProvider';
import { ScreenErrorBoundary } from './ui/ScreenErrorBoundary';

// The overlay starts with the app and is in the first bundle; the other
// windows' screens load with their window, so the overlay's start does not
// parse them.
const AdvancedSettingsPage = lazy(() =>
  import('./settings/AdvancedSettingsPage').then((module) => ({
    default: module.AdvancedSettingsPage,
  })),
);
const Auth = lazy(() => import('./screens/Auth').then((module) => ({ default: module.Auth })));
const ProfilePage = lazy(() =>
  import('./screens/ProfilePage').then((module) => ({ default: module.ProfilePage })),
);
const LoginPage = lazy(() =>
  import('./screens/LoginPage').then((module) => ({ default: module.LoginPage })),
);

/**
 * Picks the window's screen by its address, inside the theme every window
 * shares and the window's account state; a screen that fails shows a way to reload.
 */
export function Root({ address }: { address?: WindowAddress }) {
  return (
    <ThemeProvider>
      <ScreenErrorBoundary>
        <AccountsBackendProvider>
          <AuthProvider>
            <SettingsAccountBridge>
              <Suspense fallback={null}>
                <Screen address={address} />
              </Suspense>
            </SettingsAccountBridge>
          </AuthProvider>
        </AccountsBackendProvider>
      </ScreenErrorBoundary>
    </ThemeProvider>
  );
}

function Screen({ address }: { address?: WindowAddress }) {
  switch (screenFor(address)) {
    case 'settings':
      return <AdvancedSettingsPage />;
    case 'auth':
      return <Auth />;
    case 'profile':
      return <ProfilePage />;
    case 'login':
      return <LoginPage />;
    default:
      return <OverlayScreen />;
  }
}
