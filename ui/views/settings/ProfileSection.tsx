import { UserRound } from 'lucide-react';

import { useSettingsAccount } from './account';
import { SectionHeader } from './SectionHeader';

/**
 * The user's profile. Signed out it asks the user to sign in; the signed-in
 * profile comes with accounts.
 */
export function ProfileSection() {
  const { isSignedIn } = useSettingsAccount();
  return (
    <section className="settings-section" aria-label="Profile">
      <SectionHeader title="Profile" text="Your personal information and account details." />
      {!isSignedIn && (
        <div className="section-card section-card--quiet">
          <span className="section-card__glyph">
            <UserRound size={18} aria-hidden />
          </span>
          <p className="section-card__note">Please sign in to view your profile.</p>
        </div>
      )}
    </section>
  );
}
