import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';

import { profileOf } from '../../core/accounts/testing';
import type { UserProfile } from '../../core/accounts';
import { SettingsAccountContext, type SettingsAccount } from './account';
import { ProfileSection } from './ProfileSection';

// The settings window's profile section over a given account.

const signedIn = (profile: UserProfile, saveToProfile = vi.fn(async () => {})) =>
  ({ isSignedIn: true, isBusy: false, profile, saveToProfile }) satisfies SettingsAccount;

const renderSection = (account: SettingsAccount) =>
  render(
    <SettingsAccountContext.Provider value={account}>
      <ProfileSection />
    </SettingsAccountContext.Provider>,
  );

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('ProfileSection', { timeout: 20_000 }, () => {
  it('shows the profile with "Not set" and "No bio added"; only web addresses become links', () => {
    renderSection(
      signedIn(profileOf({ full_name: 'Ada Byron Countess', website: 'javascript:alert(1)' })),
    );
    const section = within(screen.getByRole('region', { name: 'Profile' }));
    expect(section.getByText('AB')).toBeInTheDocument();
    expect(section.getByText('No bio added')).toBeInTheDocument();
    expect(section.getAllByText('Not set')).toHaveLength(2); // phone, location
    expect(section.getByText('javascript:alert(1)').closest('a')).toBeNull();
  });

  it('saves trimmed fields, leaving out emptied ones so they keep their value; "Saved to profile!" for 3 s', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const save = vi.fn(async () => {});
    renderSection(signedIn(profileOf({ phone: '+44 1', bio: 'Analyst' }), save));
    const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime, delay: null });
    await user.click(screen.getByRole('button', { name: 'Edit Profile' }));
    await user.clear(screen.getByLabelText('Phone'));
    await user.clear(screen.getByLabelText('Full Name *'));
    await user.type(screen.getByLabelText('Full Name *'), '  Ada King ');
    expect(screen.getByText('7/300 characters')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));

    expect(save).toHaveBeenCalledWith({ full_name: 'Ada King', bio: 'Analyst' });
    expect(screen.getByRole('status')).toHaveTextContent('Saved to profile!');
    expect(screen.queryByRole('button', { name: 'Save Changes' })).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(3000));
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('an empty name disables saving; a failed save is logged and stays in editing', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const save = vi.fn(async () => {
      throw new Error('offline');
    });
    renderSection(signedIn(profileOf(), save));
    const user = userEvent.setup({ delay: null });
    await user.click(screen.getByRole('button', { name: 'Edit Profile' }));
    await user.clear(screen.getByLabelText('Full Name *'));
    await user.type(screen.getByLabelText('Full Name *'), '   ');
    expect(screen.getByRole('button', { name: 'Save Changes' })).toBeDisabled();
    await user.type(screen.getByLabelText('Full Name *'), 'Ada');
    await user.click(screen.getByRole('button', { name: 'Save Changes' }));
    expect(console.error).toHaveBeenCalledWith('Failed to update profile:', expect.any(Error));
    expect(screen.getByRole('button', { name: 'Save Changes' })).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.getByText('Ada Lovelace', { selector: 'dd' })).toBeInTheDocument();
  });

  it('a picture that fails to load gives way to the initials', () => {
    renderSection(signedIn(profileOf({ avatar_url: 'https://example.com/a.png' })));
    const picture = document.querySelector('img.account-avatar')!;
    fireEvent.error(picture);
    expect(document.querySelector('img.account-avatar')).toBeNull();
    expect(screen.getByText('AL')).toBeInTheDocument();
  });
});
