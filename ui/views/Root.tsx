import { screenFor, type WindowAddress } from '../core/routes';
import { AccountsBackendProvider, AuthProvider } from './account/AuthProvider';
import { SettingsAccountBridge } from './account/SettingsAccountBridge';
import { AdvancedSettingsPage } from './screens/AdvancedSettingsPage';
import { Auth } from './screens/Auth';
import { LoginPage } from './screens/LoginPage';
import { OverlayScreen } from './screens/OverlayScreen';
import { ProfilePage } from './screens/ProfilePage';
import { ThemeProvider } from './theme/ThemeProvider';
import { ScreenErrorBoundary } from './ui/ScreenErrorBoundary';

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
              <Screen address={address} />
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
