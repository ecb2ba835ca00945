import { screenFor, type WindowAddress } from '../core/routes';
import { AdvancedSettingsPage } from './screens/AdvancedSettingsPage';
import { App } from './screens/App';
import { Auth } from './screens/Auth';
import { LoginPage } from './screens/LoginPage';
import { ProfilePage } from './screens/ProfilePage';

/** Picks the window's screen by its address. */
export function Root({ address }: { address?: WindowAddress }) {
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
      return <App />;
  }
}
