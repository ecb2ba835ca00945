import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactNode } from 'react';

import type { AccountsBackend, AccountUser } from '../../core/accounts';
import { fakeAccountsBackend } from '../../core/accounts/testing';
import { installFakeHost, removeFakeHost } from '../../core/hostTesting';
import { AccountsBackendProvider, AuthProvider } from '../account/AuthProvider';
import { ProfileSection } from './ProfileSection';
import { QuenProfilesSection } from './QuenProfilesSection';
import { SettingsAccountBridge } from './SettingsAccountBridge';

// The settings window's sections over the account provider, through the bridge.

beforeEach(() => {
  localStorage.clear();
  installFakeHost(async () => undefined);
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  removeFakeHost();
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

describe('SettingsAccountBridge', () => {
  it('the profile section shows a loading state, not "Please sign in", while the session is read', async () => {
    const fake = fakeAccountsBackend();
    let answer: (user: AccountUser | null) => void = () => {};
    fake.backend.getCurrentUser.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    render(
      <SettingsAccountBridge>
        <ProfileSection />
      </SettingsAccountBridge>,
      { wrapper: withBackend(fake.backend) },
    );
    expect(await screen.findByRole('status')).toHaveTextContent('Loading your profile…');
    expect(screen.queryByText('Please sign in to view your profile.')).toBeNull();
    await act(async () => answer(fake.user));
    expect(await screen.findByText('Ada Lovelace', { selector: 'dd' })).toBeInTheDocument();
  });

  it('"Save Active to Profile" stores the active persona through the signed-in account', async () => {
    const fake = fakeAccountsBackend();
    fake.backend.getCurrentUser.mockResolvedValue(fake.user);
    render(
      <SettingsAccountBridge>
        <QuenProfilesSection />
      </SettingsAccountBridge>,
      { wrapper: withBackend(fake.backend) },
    );
    const save = await screen.findByRole('button', { name: 'Save Active to Profile' });
    await waitFor(() => expect(save).toBeEnabled());
    await userEvent.setup({ delay: null }).click(save);
    const { currentPersonaId } = storedSettings();
    expect(fake.backend.updateProfile).toHaveBeenCalledWith('user-1', {
      current_persona_id: currentPersonaId,
    });
    expect(await screen.findByText('Saved!')).toBeInTheDocument();
  });
});
