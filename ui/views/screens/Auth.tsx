import { useEffect } from 'react';

import { closeAuthWindow } from '../../core/commands';
import { listen } from '../../core/host';
import { AUTH_SUCCESS_EVENT, AuthForm } from '../account/AuthForm';
import { AuthProvider } from '../account/AuthProvider';

/** Closes the sign-in window once the form is done (signed in, or going on as a guest). */
function AuthWindowContent() {
  useEffect(() => {
    let live = true;
    let stop = () => {};
    void listen(AUTH_SUCCESS_EVENT, () => {
      closeAuthWindow().catch((error: unknown) =>
        console.error('Failed to close auth window:', error),
      );
    }).then((unlisten) => {
      if (live) stop = unlisten;
      else unlisten();
    });
    return () => {
      live = false;
      stop();
    };
  }, []);

  return (
    <main className="account-screen account-screen--blue">
      <AuthForm />
    </main>
  );
}

/** The sign-in window's screen, with an account state of its own for the form. */
export function Auth() {
  return (
    <AuthProvider>
      <AuthWindowContent />
    </AuthProvider>
  );
}
