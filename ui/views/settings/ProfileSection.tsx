import { Check, UserRound } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';

import type { ProfileChanges, UserProfile } from '../../core/accounts';
import { Avatar, localDate, webAddress } from '../account/Avatar';
import { profileSectionInitials } from '../account/initials';
import { Spinner } from '../ui/Spinner';
import { useSettingsAccount } from './account';
import { SAVED_FOR_MS } from './SaveToProfileButton';
import { SectionHeader } from './SectionHeader';
import { ProfileForm, profileFormFrom, type ProfileFormFields } from './ProfileForm';

const HEADER_TEXT = 'Your personal information and account details.';

/** What a save sends: every field trimmed, empty optional ones left out so they keep their value. */
export function profileChangesFrom(fields: ProfileFormFields): ProfileChanges {
  const changes: ProfileChanges = { full_name: fields.full_name.trim() };
  for (const key of ['phone', 'bio', 'location', 'website', 'avatar_url'] as const) {
    const value = fields[key].trim();
    if (value !== '') changes[key] = value;
  }
  return changes;
}

function ProfileView({ user }: { user: UserProfile }) {
  const website = webAddress(user.website);
  const rows: [string, ReactNode][] = [
    ['Full Name', user.full_name || 'Not set'],
    ['Email', user.email],
    ['Phone', user.phone || 'Not set'],
    ['Location', user.location || 'Not set'],
    ['Bio', user.bio || 'No bio added'],
    [
      'Website',
      website ? (
        <a href={website} target="_blank" rel="noopener noreferrer">
          {website}
        </a>
      ) : (
        user.website || 'Not set'
      ),
    ],
    ['Account Created', localDate(user.created_at) || 'Not set'],
  ];
  return (
    <dl className="account-facts">
      {rows.map(([label, value]) => (
        <div key={label} className="account-facts__row">
          <dt>{label}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

/** The settings window's profile: the signed-in user's card and details, editable. */
export function ProfileSection() {
  const {
    isSignedIn,
    isBusy,
    isCheckingSession = false,
    profile: user = null,
    saveToProfile: updateUserProfile,
  } = useSettingsAccount();
  const [editing, setEditing] = useState(false);
  const [form, setForm] = useState<ProfileFormFields>(() => profileFormFrom(user));
  const [saved, setSaved] = useState(false);

  // A new profile (loaded, saved, or changed in another window) refills the form.
  const [formOf, setFormOf] = useState(user);
  if (formOf !== user) {
    setFormOf(user);
    setForm(profileFormFrom(user));
  }
  useEffect(() => {
    if (!saved) return;
    const timer = setTimeout(() => setSaved(false), SAVED_FOR_MS);
    return () => clearTimeout(timer);
  }, [saved]);

  if (isCheckingSession || !isSignedIn || !user)
    return (
      <section className="settings-section" aria-label="Profile">
        <SectionHeader title="Profile" text={HEADER_TEXT} />
        {isCheckingSession ? (
          <div className="section-card section-card--quiet" role="status">
            <span className="section-card__glyph">
              <Spinner size={18} />
            </span>
            <p className="section-card__note">Loading your profile…</p>
          </div>
        ) : (
          <div className="section-card section-card--quiet">
            <span className="section-card__glyph">
              <UserRound size={18} aria-hidden />
            </span>
            <p className="section-card__note">Please sign in to view your profile.</p>
          </div>
        )}
      </section>
    );

  const save = async () => {
    if (form.full_name.trim() === '') return;
    try {
      await updateUserProfile(profileChangesFrom(form));
      setEditing(false);
      setSaved(true);
    } catch (error) {
      console.error('Failed to update profile:', error);
    }
  };
  const cancel = () => {
    setForm(profileFormFrom(user));
    setEditing(false);
  };

  return (
    <section className="settings-section" aria-label="Profile">
      <SectionHeader
        title="Profile"
        text={HEADER_TEXT}
        actions={
          saved && (
            <span className="saved-note" role="status">
              <Check size={14} aria-hidden /> Saved to profile!
            </span>
          )
        }
      />
      <div className="section-card profile-card">
        <Avatar
          src={form.avatar_url}
          initials={profileSectionInitials(user.full_name, user.email)}
          size={80}
        />
        <div className="profile-card__text">
          <p className="section-card__title">{user.full_name || 'User'}</p>
          <p className="section-card__text">{user.email}</p>
          {user.location && <p className="section-card__text">{user.location}</p>}
          {user.bio && <p className="section-card__text">{user.bio}</p>}
        </div>
      </div>
      <div className="section-card section-card--column">
        <header className="header">
          <h3 className="section-card__title header__titles">Personal Information</h3>
          {!editing && (
            <button type="button" className="button" onClick={() => setEditing(true)}>
              Edit Profile
            </button>
          )}
        </header>
        {editing ? (
          <ProfileForm
            fields={form}
            onChange={setForm}
            onSave={() => void save()}
            onCancel={cancel}
            saveDisabled={isBusy || form.full_name.trim() === ''}
          />
        ) : (
          <ProfileView user={user} />
        )}
      </div>
    </section>
  );
}
