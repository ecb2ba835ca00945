import type { UserProfile } from '../../core/accounts';
import { Fields, type FieldSpec } from '../account/fields';
import { EditActions } from '../account/FormButtons';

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

const PROFILE_FIELDS: FieldSpec<keyof ProfileFormFields>[] = [
  {
    key: 'full_name',
    id: 'profile-full-name',
    label: 'Full Name *',
    placeholder: 'Enter your full name',
  },
  {
    key: 'phone',
    id: 'profile-phone',
    label: 'Phone',
    type: 'tel',
    placeholder: '+1 (555) 123-4567',
  },
  {
    key: 'bio',
    id: 'profile-bio',
    label: 'Bio',
    type: 'multiline',
    placeholder: 'Tell us about yourself...',
    maxLength: BIO_LIMIT,
  },
  { key: 'location', id: 'profile-location', label: 'Location', placeholder: 'City, Country' },
  {
    key: 'website',
    id: 'profile-website',
    label: 'Website',
    type: 'url',
    placeholder: 'https://example.com',
  },
  {
    key: 'avatar_url',
    id: 'profile-avatar',
    label: 'Avatar URL',
    type: 'url',
    placeholder: 'https://example.com/avatar.jpg',
    hint: 'Provide a direct link to your profile picture',
  },
];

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
  return (
    <div className="account-form">
      <Fields
        fields={PROFILE_FIELDS}
        values={fields}
        onChange={(key, value) => onChange({ ...fields, [key]: value })}
      />
      <EditActions onSave={onSave} onCancel={onCancel} saveDisabled={saveDisabled} />
    </div>
  );
}
