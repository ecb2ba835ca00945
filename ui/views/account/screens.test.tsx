import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';
import type { Mock } from 'vitest';

import type { AccountUser } from '../../core/accounts';
import { fakeAccountsBackend, profileOf } from '../../core/accounts/testing';
import { installFakeHost, removeFakeHost, type InvokeFn } from '../../core/hostTesting';
import { LoginPage } from '../screens/LoginPage';
import { ProfilePage } from '../screens/ProfilePage';
import { AccountsBackendProvider, AuthProvider } from './AuthProvider';

// The stand-alone profile and login pages over a fake backend.

let invoke: Mock<InvokeFn>;
beforeEach(() => {
  localStorage.clear();
  invoke = vi.fn<InvokeFn>(async () => undefined);
  installFakeHost(invoke);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  removeFakeHost();
  vi.restoreAllMocks();
});

function renderWith(page: ReactNode, fake: ReturnType<typeof fakeAccountsBackend> | null) {
  return render(
    <AccountsBackendProvider backend={Promise.resolve(fake?.backend ?? null)}>
      <AuthProvider>{page}</AuthProvider>
    </AccountsBackendProvider>,
  );
}

describe('ProfilePage', { timeout: 20_000 }, () => {
  it('signed out, "Sign In" asks the host for the sign-in window', async () => {
    renderWith(<ProfilePage />, fakeAccountsBackend());
    await userEvent.click(await screen.findByRole('button', { name: 'Sign In' }));
    expect(screen.getByText('Please sign in to view your profile')).toBeInTheDocument();
    expect(invoke).toHaveBeenCalledWith('open_auth_window', undefined);
  });

  it('while the session is read shows a loading state, not the sign-in card', async () => {
    const fake = fakeAccountsBackend();
    let answer: (user: AccountUser | null) => void = () => {};
    fake.backend.getCurrentUser.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    renderWith(<ProfilePage />, fake);
    expect(await screen.findByRole('status')).toHaveTextContent('Loading your profile…');
    expect(screen.queryByText('Please sign in to view your profile')).toBeNull();
    await act(async () => answer(fake.user));
    expect(await screen.findByText('Profile & Account')).toBeInTheDocument();
  });

  it('without accounts configured offers no "Sign In" and says why', async () => {
    renderWith(<ProfilePage />, null);
    expect(await screen.findByText('Accounts are not configured')).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Sign In' })).toBeNull();
  });

  it('signed in: first and last initials; a save sends name, phone and the unchanged picture', async () => {
    const fake = fakeAccountsBackend(profileOf({ full_name: 'Ada Byron Countess' }));
    fake.backend.getCurrentUser.mockResolvedValue(fake.user);
    renderWith(<ProfilePage />, fake);
    expect(await screen.findByText('Profile & Account')).toBeInTheDocument();
    expect(screen.getByText('AC')).toBeInTheDocument();
    expect(screen.getByText('Active User')).toBeInTheDocument();

    const user = userEvent.setup({ delay: null });
    await user.click(screen.getByRole('button', { name: 'Edit' }));
    await user.type(screen.getByLabelText('Phone Number'), '+1 555');
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(fake.backend.updateProfile).toHaveBeenCalledWith('user-1', {
      full_name: 'Ada Byron Countess',
      phone: '+1 555',
      avatar_url: '',
    });
    await waitFor(() => expect(screen.getByRole('button', { name: 'Edit' })).toBeInTheDocument());
  });
});

describe('LoginPage', { timeout: 20_000 }, () => {
  it('signs up with the first and last name joined and trimmed; the username is not sent', async () => {
    const fake = fakeAccountsBackend();
    const assign = vi.fn();
    vi.spyOn(window, 'location', 'get').mockReturnValue({ ...window.location, assign });
    renderWith(<LoginPage />, fake);
    const user = userEvent.setup({ delay: null });
    await user.click(screen.getByRole('tab', { name: 'Sign Up' }));
    await user.type(screen.getByLabelText('First Name'), 'Ada');
    await user.type(screen.getByLabelText('Username'), 'ada');
    await user.type(screen.getByLabelText('Email'), 'ada@example.com');
    await user.type(screen.getByLabelText('Password'), 'secret');
    await waitFor(() =>
      expect(screen.getByRole('button', { name: 'Create Account' })).toBeEnabled(),
    );
    await user.click(screen.getByRole('button', { name: 'Create Account' }));
    expect(fake.backend.signUp).toHaveBeenCalledWith('ada@example.com', 'secret', {
      full_name: 'Ada',
    });
    expect(assign).toHaveBeenCalledWith('/profile');
  });
});
