import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { Mock } from 'vitest';

import { profileOf } from '../../core/accounts/testing';
import type { UserProfile } from '../../core/accounts';
import { forgetAvatars } from '../../core/accounts/avatar';
import { installFakeHost, removeFakeHost, type InvokeFn } from '../../core/hostTesting';
import { AVATAR_SETTLE_MS } from '../account/Avatar';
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

  describe('the picture', () => {
    const PNG = 'data:image/png;base64,iVBORw0KGgo=';
    let invoke: Mock<InvokeFn>;
    beforeEach(() => {
      vi.spyOn(console, 'warn').mockImplementation(() => {});
      invoke = vi.fn<InvokeFn>(async (command, args) => {
        if (command !== 'fetch_avatar') return undefined;
        if ((args as { url: string }).url === 'https://example.com/a.png') return PNG;
        throw new Error('Failed to fetch the picture: 404 Not Found');
      });
      installFakeHost(invoke);
    });
    afterEach(() => {
      removeFakeHost();
      forgetAvatars();
    });
    const picture = () => document.querySelector('img.account-avatar');

    it('is fetched by the host and shown as data; the initials meanwhile and when it does not decode', async () => {
      renderSection(signedIn(profileOf({ avatar_url: 'https://example.com/a.png' })));
      expect(screen.getByText('AL')).toBeInTheDocument();
      await waitFor(() => expect(picture()).toHaveAttribute('src', PNG));
      expect(invoke).toHaveBeenCalledWith('fetch_avatar', { url: 'https://example.com/a.png' });
      fireEvent.error(picture()!);
      expect(picture()).toBeNull();
      expect(screen.getByText('AL')).toBeInTheDocument();
    });

    it.each([
      ['the host cannot fetch it', 'https://example.com/missing.png', true],
      ['it is not https', 'http://example.com/a.png', false],
      ['it is not an address', 'a.png', false],
    ])('gives way to the initials when %s', async (_case, avatar_url, asked) => {
      renderSection(signedIn(profileOf({ avatar_url })));
      await new Promise((resolve) => setTimeout(resolve, AVATAR_SETTLE_MS + 50));
      expect(invoke.mock.calls.some(([command]) => command === 'fetch_avatar')).toBe(asked);
      expect(picture()).toBeNull();
      expect(screen.getByText('AL')).toBeInTheDocument();
    });
  });
});
