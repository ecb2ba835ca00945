import { act, render, renderHook, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';

import type { AccountsBackend } from '../../core/accounts';
import { ACCOUNTS_TIMEOUT_MS, NO_ANSWER } from '../../core/accounts/timeout';
import { fakeAccountsBackend, profileOf } from '../../core/accounts/testing';
import { installFakeHost, removeFakeHost } from '../../core/hostTesting';
import { AccountFooter } from './AccountFooter';
import { AuthForm, SIGNED_IN_CLOSE_DELAY_MS } from './AuthForm';
import { AccountsBackendProvider, AuthProvider, useAuth } from './AuthProvider';
import { profilePageInitials, profileSectionInitials } from './initials';

// The account provider over a fake backend, the sign-in form and the
// footer, with a fake host that records emitted events.

let emitted: string[];
const root = document.documentElement;

beforeEach(() => {
  localStorage.clear();
  root.removeAttribute('data-accent');
  root.removeAttribute('data-gradient');
  emitted = [];
  installFakeHost(async () => undefined);
  window.__QUENVAR_BRIDGE__!.emit = async (event: string) => {
    emitted.push(event);
  };
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  removeFakeHost();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const withBackend =
  (backend: AccountsBackend | null) =>
  ({ children }: { children: ReactNode }) => (
    <AccountsBackendProvider backend={Promise.resolve(backend)}>
      <AuthProvider>{children}</AuthProvider>
    </AccountsBackendProvider>
  );

const storedSettings = () => JSON.parse(localStorage.getItem('settings') ?? 'null');

describe('AuthProvider', () => {
  it('starts signed out without a current user, and signed in with the profile synced into the settings', async () => {
    const signedOut = fakeAccountsBackend();
    const first = renderHook(useAuth, { wrapper: withBackend(signedOut.backend) });
    // Reading the session is not an operation of the user's: nothing is busy.
    expect(first.result.current).toMatchObject({ isCheckingSession: true, isLoading: false });
    await waitFor(() => expect(first.result.current.isCheckingSession).toBe(false));
    expect(first.result.current).toMatchObject({ user: null, isAuthenticated: false, error: null });
    expect(signedOut.backend.getProfile).not.toHaveBeenCalled();

    const profile = profileOf({
      design_accent: 'rainbow',
      design_gradient: 'bw',
      current_persona_id: 'analyst',
    });
    const signedIn = fakeAccountsBackend(profile);
    signedIn.backend.getCurrentUser.mockResolvedValue(signedIn.user);
    const { result } = renderHook(useAuth, { wrapper: withBackend(signedIn.backend) });
    await waitFor(() => expect(result.current.isAuthenticated).toBe(true));
    expect(result.current).toMatchObject({ user: profile, isLoading: false, error: null });
    expect(localStorage.getItem('design_accent')).toBe('rainbow');
    expect(root.getAttribute('data-accent')).toBe('rainbow');
    expect(root.getAttribute('data-gradient')).toBe('bw');
    expect(storedSettings().currentPersonaId).toBe('analyst');
  });

  it('a profile that cannot be read at start leaves the state signed out', async () => {
    const { backend, user } = fakeAccountsBackend();
    backend.getCurrentUser.mockResolvedValue(user);
    backend.getProfile.mockRejectedValue(new Error('offline'));
    const { result } = renderHook(useAuth, { wrapper: withBackend(backend) });
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    expect(result.current.isAuthenticated).toBe(false);
    expect(console.error).toHaveBeenCalledWith('Failed to initialize auth:', expect.any(Error));
  });

  it('copies the profile into the settings once per sign-in, not at each window start or repeated notification', async () => {
    const fake = fakeAccountsBackend(
      profileOf({ current_persona_id: 'analyst', design_accent: 'rainbow' }),
    );
    fake.backend.getCurrentUser.mockResolvedValue(fake.user);
    const chooseLocally = () => {
      localStorage.setItem('settings', JSON.stringify({ currentPersonaId: 'friend' }));
      localStorage.setItem('design_accent', 'bw');
    };
    const copied = () =>
      storedSettings().currentPersonaId === 'analyst' &&
      localStorage.getItem('design_accent') === 'rainbow';
    const startWindow = async () => {
      const view = renderHook(useAuth, { wrapper: withBackend(fake.backend) });
      await waitFor(() => expect(view.result.current.isAuthenticated).toBe(true));
      return view;
    };

    (await startWindow()).unmount();
    expect(copied()).toBe(true);
    chooseLocally();

    // Another window starts, and the client announces the same session again
    // (a hidden window shown): the local choices stay.
    const { result } = await startWindow();
    const shown = result.current.user;
    act(() => fake.notify('SIGNED_IN'));
    await waitFor(() => expect(fake.backend.getProfile).toHaveBeenCalledTimes(3));
    await act(() => Promise.resolve());
    expect(copied()).toBe(false);
    // An unchanged profile is kept as it was: forms refilled from it keep what is typed.
    expect(result.current.user).toBe(shown);

    const signedInAgain = async (why: () => Promise<void> | void) => {
      chooseLocally();
      await act(why);
      act(() => fake.notify('SIGNED_IN'));
      await waitFor(() => expect(copied()).toBe(true));
    };
    await signedInAgain(() => result.current.login('ada@example.com', 'pw'));
    await signedInAgain(() => fake.notify('SIGNED_OUT', null));
    // Another user, without a sign-out this window saw.
    chooseLocally();
    act(() => fake.notify('SIGNED_IN', { id: 'user-2' }));
    await waitFor(() => expect(copied()).toBe(true));
  });

  it('follows sign-in and sign-out notifications; a profile that fails after sign-in sets the error', async () => {
    const fake = fakeAccountsBackend();
    const { result } = renderHook(useAuth, { wrapper: withBackend(fake.backend) });
    await waitFor(() => expect(result.current.isLoading).toBe(false));

    await act(() => result.current.login('ada@example.com', 'pw'));
    // Busy until the notification's profile has loaded.
    expect(result.current.isLoading).toBe(true);
    act(() => fake.notify('SIGNED_IN'));
    await waitFor(() => expect(result.current.isAuthenticated).toBe(true));
    expect(result.current.isLoading).toBe(false);
    expect(console.log).toHaveBeenCalledWith('Auth state changed:', 'SIGNED_IN');

    act(() => fake.notify('TOKEN_REFRESHED'));
    expect(result.current.isAuthenticated).toBe(true);
    act(() => fake.notify('SIGNED_OUT', null));
    expect(result.current).toMatchObject({ user: null, isAuthenticated: false });

    fake.backend.getProfile.mockRejectedValueOnce(new Error('gone'));
    act(() => fake.notify('SIGNED_IN'));
    await waitFor(() => expect(result.current.error).toBe('Failed to load user profile'));
    expect(result.current).toMatchObject({ isAuthenticated: false, isLoading: false });
  });

  it.each([
    ['login', 'Login failed. Please check your credentials.'],
    ['register', 'Registration failed. Please try again.'],
  ] as const)(
    "%s failing shows the backend's message, or its own without one",
    async (operation, fallback) => {
      const { backend } = fakeAccountsBackend();
      const call = operation === 'login' ? backend.signIn : backend.signUp;
      call.mockRejectedValueOnce(new Error('Invalid login credentials'));
      call.mockRejectedValueOnce(new Error(''));
      const { result } = renderHook(useAuth, { wrapper: withBackend(backend) });
      await waitFor(() => expect(result.current.isLoading).toBe(false));
      const run = () =>
        operation === 'login'
          ? result.current.login('a@b.c', 'x')
          : result.current.register('a@b.c', 'x', {});
      await act(() => expect(run()).rejects.toThrow());
      expect(result.current).toMatchObject({
        error: 'Invalid login credentials',
        isLoading: false,
      });
      await act(() => expect(run()).rejects.toThrow());
      expect(result.current.error).toBe(fallback);
    },
  );

  it('an update syncs only what it carries, the theme included, and leaves the page alone', async () => {
    const fake = fakeAccountsBackend(profileOf({ design_gradient: 'rainbow' }));
    fake.backend.getCurrentUser.mockResolvedValue(fake.user);
    localStorage.setItem('design_gradient', 'bw');
    const { result } = renderHook(useAuth, { wrapper: withBackend(fake.backend) });
    await waitFor(() => expect(result.current.isAuthenticated).toBe(true));
    localStorage.setItem('design_gradient', 'bw');
    root.removeAttribute('data-accent');

    await act(() => result.current.updateUserProfile({ design_accent: 'rainbow', theme: 'dark' }));
    expect(fake.backend.updateProfile).toHaveBeenCalledWith('user-1', {
      design_accent: 'rainbow',
      theme: 'dark',
    });
    expect(result.current.user?.design_accent).toBe('rainbow');
    expect(localStorage.getItem('design_accent')).toBe('rainbow');
    expect(localStorage.getItem('theme')).toBe('dark');
    // The profile's gradient was not in the changes.
    expect(localStorage.getItem('design_gradient')).toBe('bw');
    expect(root.hasAttribute('data-accent')).toBe(false);
  });

  it('without a backend: signed out, not configured, and sign-in fails with the reason', async () => {
    const { result } = renderHook(useAuth, { wrapper: withBackend(null) });
    await waitFor(() => expect(result.current.isConfigured).toBe(false));
    await act(() => expect(result.current.login('a@b.c', 'x')).rejects.toThrow());
    expect(result.current.error).toBe('Accounts are not configured');
  });

  it('useAuth outside a provider throws', () => {
    expect(() => renderHook(useAuth)).toThrow('useAuth must be used within an AuthProvider');
  });
});

// Typing into the forms is slow on a busy machine.
describe('AuthForm', { timeout: 20_000 }, () => {
  const renderForm = (backend: AccountsBackend | null) =>
    render(<AuthForm />, { wrapper: withBackend(backend) });
  const submitButton = () => screen.getByRole('button', { name: /^(Sign in|Create account)$/ });
  /** The form once the provider has started (its buttons wait for that). */
  const renderStartedForm = async (backend: AccountsBackend | null) => {
    renderForm(backend);
    await waitFor(() => expect(screen.getByRole('button', { name: 'Guest User' })).toBeEnabled(), {
      timeout: 5000,
    });
  };

  it('sign-up sends the name and phone and shows "Check Your Email"; back to sign-in the button is enabled', async () => {
    const { backend } = fakeAccountsBackend();
    await renderStartedForm(backend);
    const user = userEvent.setup({ delay: null });
    await user.click(screen.getByRole('button', { name: "Don't have an account? Sign up" }));
    expect(screen.getByText('Create your account')).toBeInTheDocument();
    await user.type(screen.getByLabelText('Email address'), 'ada@example.com');
    await user.type(screen.getByLabelText('Password'), 'secret');
    await user.type(screen.getByLabelText('Full Name'), 'Ada Lovelace');
    await user.type(screen.getByLabelText('Phone Number (Optional)'), '+44 1');
    await user.click(screen.getByRole('button', { name: 'Create account' }));

    expect(await screen.findByText('Check Your Email')).toBeInTheDocument();
    expect(screen.getByText('ada@example.com').tagName).toBe('STRONG');
    expect(backend.signUp).toHaveBeenCalledWith('ada@example.com', 'secret', {
      full_name: 'Ada Lovelace',
      phone: '+44 1',
    });
    await user.click(screen.getByRole('button', { name: 'Back to Sign In' }));
    expect(screen.getByText('Welcome back')).toBeInTheDocument();
    expect(submitButton()).toBeEnabled();
  });

  it("a wrong password shows the backend's message and enables the button again", async () => {
    const { backend } = fakeAccountsBackend();
    backend.signIn.mockRejectedValue(new Error('Invalid login credentials'));
    await renderStartedForm(backend);
    const user = userEvent.setup({ delay: null });
    await user.type(screen.getByLabelText('Email address'), 'ada@example.com');
    await user.type(screen.getByLabelText('Password'), 'wrong');
    await user.click(submitButton());
    expect(await screen.findByRole('alert')).toHaveTextContent('Invalid login credentials');
    expect(submitButton()).toBeEnabled();
    expect(console.error).toHaveBeenCalledWith('Authentication error:', expect.any(Error));
  });

  it('a sign-in shows "Signed In Successfully!" and announces the end 1.5 s later', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { backend } = fakeAccountsBackend();
    await renderStartedForm(backend);
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
    await user.type(screen.getByLabelText('Email address'), 'ada@example.com');
    await user.type(screen.getByLabelText('Password'), 'secret');
    await user.click(submitButton());
    expect(await screen.findByText('Signed In Successfully!')).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(SIGNED_IN_CLOSE_DELAY_MS - 100));
    expect(emitted).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(emitted).toEqual(['auth-success']);
  });

  it('"Guest User" announces the end at once without asking the backend', async () => {
    const { backend } = fakeAccountsBackend();
    await renderStartedForm(backend);
    await userEvent
      .setup({ delay: null })
      .click(await screen.findByRole('button', { name: 'Guest User' }));
    await waitFor(() => expect(emitted).toEqual(['auth-success']));
    for (const call of Object.values(backend))
      if (call !== backend.onAuthStateChange && call !== backend.getCurrentUser)
        expect(call).not.toHaveBeenCalled();
  });

  it('shown again, the form is empty, in sign-in mode and without the last error', async () => {
    const { backend } = fakeAccountsBackend();
    backend.signIn.mockRejectedValue(new Error('Invalid login credentials'));
    await renderStartedForm(backend);
    const user = userEvent.setup({ delay: null });
    await user.type(screen.getByLabelText('Email address'), 'ada@example.com');
    await user.type(screen.getByLabelText('Password'), 'wrong');
    await user.click(submitButton());
    await screen.findByRole('alert');
    await user.click(screen.getByRole('button', { name: 'Show password' }));
    await user.click(screen.getByRole('button', { name: "Don't have an account? Sign up" }));

    act(() => document.dispatchEvent(new Event('visibilitychange')));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText('Welcome back')).toBeInTheDocument();
    expect(screen.getByLabelText('Email address')).toHaveValue('');
    expect(screen.getByLabelText('Password')).toHaveAttribute('type', 'password');
  });

  it('is idle until submitted while the session is read; a backend that never answers gives up with a message', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const { backend } = fakeAccountsBackend();
    backend.getCurrentUser.mockReturnValue(new Promise<never>(() => {}));
    backend.signIn.mockReturnValue(new Promise<never>(() => {}));
    renderForm(backend);
    expect(await screen.findByRole('button', { name: 'Sign in' })).toBeEnabled();
    expect(screen.getByRole('button', { name: 'Guest User' })).toBeEnabled();

    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime, delay: null });
    await user.type(screen.getByLabelText('Email address'), 'ada@example.com');
    await user.type(screen.getByLabelText('Password'), 'secret');
    await user.click(submitButton());
    expect(screen.getByRole('button', { name: 'Signing in...' })).toBeDisabled();
    await act(() => vi.advanceTimersByTimeAsync(ACCOUNTS_TIMEOUT_MS));
    expect(await screen.findByRole('alert')).toHaveTextContent(NO_ANSWER);
    expect(submitButton()).toBeEnabled();
  });

  it('without a backend says "Accounts are not configured" and offers only "Guest User"', async () => {
    renderForm(null);
    expect(await screen.findByRole('alert')).toHaveTextContent('Accounts are not configured');
    expect(submitButton()).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Guest User' })).toBeEnabled();
  });
});

describe('AccountFooter', () => {
  it.each([
    ['signed out', null, 'Welcome, Guest', ['Sign In', 'Sign Up']],
    ['signed in', 'Ada Lovelace', 'Welcome, Ada Lovelace', ['Sign Out']],
    ['signed in without a name', '', 'Welcome, Guest', ['Sign Out']],
  ])('%s', async (_case, fullName, text, buttons) => {
    const fake = fakeAccountsBackend(profileOf({ full_name: fullName }));
    if (fullName !== null) fake.backend.getCurrentUser.mockResolvedValue(fake.user);
    const { container } = render(<AccountFooter />, { wrapper: withBackend(fake.backend) });
    await waitFor(() => expect(container).toHaveTextContent(text));
    await waitFor(() =>
      expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(buttons),
    );
  });
});

describe('AccountFooter without a way to sign in', () => {
  it.each([
    ['accounts are not configured', null],
    ['the session is still being read', 'pending'],
  ] as const)('offers neither "Sign In" nor "Sign Up" while %s', async (_case, backend) => {
    const fake = fakeAccountsBackend();
    fake.backend.getCurrentUser.mockReturnValue(new Promise<never>(() => {}));
    const { container } = render(<AccountFooter />, {
      wrapper: withBackend(backend === null ? null : fake.backend),
    });
    if (backend === 'pending')
      await waitFor(() => expect(fake.backend.getCurrentUser).toHaveBeenCalled());
    else await act(() => Promise.resolve());
    expect(container).toHaveTextContent('Welcome, Guest');
    expect(screen.queryAllByRole('button')).toEqual([]);
  });
});

describe('initials', () => {
  it.each([
    ['Ada Byron Countess', 'a@x', 'AC', 'AB'],
    ['ada', 'a@x', 'A', 'A'],
    ['  ada   lovelace ', 'a@x', 'AL', 'AL'],
    ['', 'zed@x', 'Z', 'Z'],
    [null, null, 'U', ''],
  ])('%j (%s): page %s, section %s', (name, email, page, section) => {
    expect(profilePageInitials(name, email)).toBe(page);
    expect(profileSectionInitials(name, email)).toBe(section);
  });
});
