import type { ComponentType } from 'react';

import { ActionsSection, NotificationsSection } from './DescriptiveSections';
import { DesignSection } from './DesignSection';
import { IntegrationsSection } from './IntegrationsSection';
import { ManageDataSection } from './ManageDataSection';
import { MeetingNotesSection } from './MeetingNotesSection';
import { ProfileSection } from './ProfileSection';
import { QuenProfilesSection } from './QuenProfilesSection';
import type { SettingsSectionKey } from './sectionRequest';

export interface SettingsSection {
  key: SettingsSectionKey;
  label: string;
  Section: ComponentType;
}

/** The sidebar's sections in order; the page opens on the first. */
export const sections: readonly SettingsSection[] = [
  { key: 'profile', label: 'Profile', Section: ProfileSection },
  { key: 'quen-profiles', label: 'Quen Profiles', Section: QuenProfilesSection },
  { key: 'notifications', label: 'Notifications', Section: NotificationsSection },
  { key: 'actions', label: 'Actions', Section: ActionsSection },
  { key: 'design', label: 'Design', Section: DesignSection },
  { key: 'integrations', label: 'Integrations', Section: IntegrationsSection },
  { key: 'manage-data', label: 'Manage Data', Section: ManageDataSection },
  { key: 'meeting-notes', label: 'Meeting Notes', Section: MeetingNotesSection },
];

/** The section with this key, if the page has one. */
export const sectionByKey = (key: string | null) => sections.find((section) => section.key === key);
