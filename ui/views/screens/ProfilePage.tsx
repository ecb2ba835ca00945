import { LogOut, Mail, Phone, ShieldCheck, Calendar, Clock } from 'lucide-react';
import { useState } from 'react';

import { openAuthWindow } from '../../core/commands';
import type { UserProfile } from '../../core/accounts';
import { NOT_CONFIGURED, useAuth } from '../account/AuthProvider';
import { Avatar, localDate } from '../account/Avatar';
import { Fields, type FieldSpec } from '../account/fields';
import { EditActions } from '../account/FormButtons';
import { profilePageInitials } from '../account/initials';
import { Spinner } from '../ui/Spinner';

function CheckingCard() {
  return (
    <main className="account-screen">
      <div className="account-card account-card--center" role="status">
        <Spinner size={20} />
        <p>Loading your profile…</p>
      </div>
    </main>
  );
}

/** Signed out: a way to sign in, where accounts are set up at all. */
function SignedOutCard({ canSignIn }: { canSignIn: boolean }) {
  const openAuth = () =>
    openAuthWindow().catch((error: unknown) => console.error('Failed to open auth window:', error));
  return (
    <main className="account-screen">
      <div className="account-card account-card--center">
        <span className="product-square" aria-hidden>
          Q
        </span>
        <h1>Sign in to view your profile</h1>
        <p>Please sign in to view your profile</p>
        <p className="account-muted">Your personal information and account details.</p>
        {canSignIn ? (
          <button type="button" className="button button--primary" onClick={() => void openAuth()}>
            Sign In
          </button>
        ) : (
          <p className="account-muted">{NOT_CONFIGURED}</p>
        )}
      </div>
    </main>
  );
}

function SummaryCard({ user }: { user: UserProfile }) {
  return (
    <section className="account-card profile-summary" aria-label="Summary">
      <Avatar
        src={user.avatar_url}
        initials={profilePageInitials(user.full_name, user.email)}
        size={72}
      />
      <div className="profile-summary__text">
        <h2>{user.full_name || 'User'}</h2>
        <p className="account-muted">{user.email}</p>
        <span className="account-badge">
          <ShieldCheck size={13} aria-hidden /> Active User
        </span>
      </div>
      <ul className="profile-summary__facts">
        <li>
          <Mail size={14} aria-hidden /> {user.email}
        </li>
        {user.phone && (
          <li>
            <Phone size={14} aria-hidden /> {user.phone}
          </li>
        )}
        <li>
          <Calendar size={14} aria-hidden /> Joined {localDate(user.created_at)}
        </li>
        <li>
          <Clock size={14} aria-hidden /> Last updated {localDate(user.updated_at)}
        </li>
      </ul>
    </section>
  );
}

const PERSONAL_FIELDS: FieldSpec<'fullName' | 'phone'>[] = [
  { key: 'fullName', id: 'profile-full-name', label: 'Full Name' },
  { key: 'phone', id: 'profile-phone', label: 'Phone Number', type: 'tel' },
];

function PersonalInformation({ user }: { user: UserProfile }) {
  const { updateUserProfile, isLoading } = useAuth();
  const [editing, setEditing] = useState(false);
  const fromProfile = () => ({ fullName: user.full_name ?? '', phone: user.phone ?? '' });
  const [fields, setFields] = useState(fromProfile);

  const save = async () => {
    try {
      await updateUserProfile({
        full_name: fields.fullName,
        phone: fields.phone,
        avatar_url: user.avatar_url ?? '',
      });
      setEditing(false);
    } catch (error) {
      console.error('Failed to update profile:', error);
    }
  };

  return (
    <section className="account-card" aria-label="Personal Information">
      <header className="header">
        <div className="header__titles">
          <h2>Personal Information</h2>
          <p className="account-muted">Update your personal details</p>
        </div>
        {!editing && (
          <button
            type="button"
            className="button"
            onClick={() => {
              setFields(fromProfile());
              setEditing(true);
            }}
          >
            Edit
          </button>
        )}
      </header>
      {editing ? (
        <div className="account-form">
          <Fields
            fields={PERSONAL_FIELDS}
            values={fields}
            onChange={(key, value) => setFields({ ...fields, [key]: value })}
          />
          <EditActions
            onSave={() => void save()}
            onCancel={() => {
              setFields(fromProfile());
              setEditing(false);
            }}
            saveDisabled={isLoading}
          />
        </div>
      ) : (
        <dl className="account-facts">
          <dt>Full Name</dt>
          <dd>{user.full_name || 'Not set'}</dd>
          <dt>Email</dt>
          <dd>{user.email}</dd>
          <dt>Phone</dt>
          <dd>{user.phone || 'Not set'}</dd>
        </dl>
      )}
    </section>
  );
}

/** The stand-alone profile page: the signed-in user's details, editable, and sign-out. */
export function ProfilePage() {
  const { user, isAuthenticated, isCheckingSession, isConfigured, logout } = useAuth();
  if (isCheckingSession) return <CheckingCard />;
  if (!isAuthenticated || !user) return <SignedOutCard canSignIn={isConfigured} />;
  return (
    <main className="account-screen account-screen--page">
      <header className="profile-page__header">
        <h1 className="gradient-text">Profile &amp; Account</h1>
        <p className="account-muted">Manage your personal information and preferences</p>
      </header>
      <SummaryCard user={user} />
      <PersonalInformation user={user} />
      <section className="account-card" aria-label="Account Actions">
        <h2>Account Actions</h2>
        <p className="account-muted">Manage your account settings</p>
        <div className="account-row">
          <div>
            <strong>Sign Out</strong>
            <p className="account-muted">Sign out of your account on this device</p>
          </div>
          <button
            type="button"
            className="button"
            onClick={() => void logout().then(() => window.location.reload())}
          >
            <LogOut size={14} aria-hidden /> Sign Out
          </button>
        </div>
      </section>
    </main>
  );
}
