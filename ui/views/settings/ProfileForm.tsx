import type { UserProfile } from '../../core/accounts';
import { TextField } from '../account/fields';

export const BIO_LIMIT = 300;

export interface ProfileFormFields {
  full_name: string;
  phone: string;
  bio: string;
  location: string;
  website: string;
  avatar_url: string;
}

export const profileFormFrom = (user: UserProfile | null): ProfileFormFields => ({
  full_name: user?.full_name ?? '',
  phone: user?.phone ?? '',
  bio: user?.bio ?? '',
  location: user?.location ?? '',
  website: user?.website ?? '',
  avatar_url: user?.avatar_url ?? '',
});

interface ProfileFormProps {
  fields: ProfileFormFields;
  onChange: (fields: ProfileFormFields) => void;
  onSave: () => void;
  onCancel: () => void;
  saveDisabled: boolean;
}

/** The profile section's editing form. */
export function ProfileForm({
  fields,
  onChange,
  onSave,
  onCancel,
  saveDisabled,
}: ProfileFormProps) {
  const set = (key: keyof ProfileFormFields) => (value: string) =>
    onChange({ ...fields, [key]: value });
  return (
    <div className="account-form">
      <TextField
        id="profile-full-name"
        label="Full Name *"
        placeholder="Enter your full name"
        value={fields.full_name}
        onChange={set('full_name')}
      />
      <TextField
        id="profile-phone"
        label="Phone"
        type="tel"
        placeholder="+1 (555) 123-4567"
        value={fields.phone}
        onChange={set('phone')}
      />
      <div className="account-field">
        <label htmlFor="profile-bio">Bio</label>
        <textarea
          id="profile-bio"
          placeholder="Tell us about yourself..."
          maxLength={BIO_LIMIT}
          value={fields.bio}
          onChange={(event) => set('bio')(event.target.value)}
        />
        <span className="account-field__hint">
          {fields.bio.length}/{BIO_LIMIT} characters
        </span>
      </div>
      <TextField
        id="profile-location"
        label="Location"
        placeholder="City, Country"
        value={fields.location}
        onChange={set('location')}
      />
      <TextField
        id="profile-website"
        label="Website"
        type="url"
        placeholder="https://example.com"
        value={fields.website}
        onChange={set('website')}
      />
      <div className="account-field">
        <TextField
          id="profile-avatar"
          label="Avatar URL"
          type="url"
          placeholder="https://example.com/avatar.jpg"
          value={fields.avatar_url}
          onChange={set('avatar_url')}
        />
        <span className="account-field__hint">Provide a direct link to your profile picture</span>
      </div>
      <div className="account-actions">
        <button type="button" className="solid-button" disabled={saveDisabled} onClick={onSave}>
          Save Changes
        </button>
        <button type="button" className="outline-button" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </div>
  );
}
