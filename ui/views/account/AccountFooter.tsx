import { openAuthWindow } from '../../core/commands';
import { useAuthIfProvided } from './AuthProvider';

const openAuth = () =>
  openAuthWindow().catch((error: unknown) => console.error('Failed to open auth window:', error));

/**
 * "Welcome, <name>" with the account's buttons: sign out, or sign in and sign
 * up. Those two are offered only once the page knows accounts are set up:
 * without a backend the sign-in window could only say so.
 */
export function AccountFooter() {
  const auth = useAuthIfProvided();
  const signedIn = auth?.isAuthenticated === true && auth.user !== null;
  const canSignIn = auth !== null && auth.isConfigured && !auth.isCheckingSession;
  const name = (signedIn && auth.user?.full_name) || 'Guest';
  return (
    <div className="settings-footer__account">
      <span>
        Welcome, <span className="medium">{name}</span>
      </span>
      <span className="settings-footer__buttons">
        {signedIn ? (
          <button type="button" className="button button--small" onClick={() => void auth.logout()}>
            Sign Out
          </button>
        ) : (
          canSignIn && (
            <>
              <button
                type="button"
                className="button button--small"
                onClick={() => void openAuth()}
              >
                Sign In
              </button>
              <button
                type="button"
                className="button button--primary button--small"
                onClick={() => void openAuth()}
              >
                Sign Up
              </button>
            </>
          )
        )}
      </span>
    </div>
  );
}
