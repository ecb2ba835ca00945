import { BellRing, ClipboardList, Keyboard, Mail, Sparkles, Volume2 } from 'lucide-react';
import type { ReactNode } from 'react';

import { SectionHeader } from './SectionHeader';

// Two sections that describe what is planned; they have no controls.

interface Feature {
  icon: ReactNode;
  text: string;
}

function FeatureList({
  title,
  text,
  features,
}: {
  title: string;
  text: string;
  features: Feature[];
}) {
  return (
    <section className="settings-section" aria-label={title}>
      <SectionHeader title={title} text={text} />
      <ul className="feature-list">
        {features.map((feature) => (
          <li key={feature.text} className="feature-list__item">
            <span className="feature-list__icon">{feature.icon}</span>
            {feature.text}
          </li>
        ))}
      </ul>
    </section>
  );
}

export function NotificationsSection() {
  return (
    <FeatureList
      title="Notifications"
      text="Tune how Quenvar keeps you informed."
      features={[
        { icon: <Volume2 size={16} aria-hidden />, text: 'Sound alerts for message responses' },
        { icon: <BellRing size={16} aria-hidden />, text: 'Desktop notifications for long tasks' },
        { icon: <Mail size={16} aria-hidden />, text: 'Daily recap emails (future)' },
      ]}
    />
  );
}

export function ActionsSection() {
  return (
    <FeatureList
      title="Actions"
      text="Shortcuts and automations that complement in-app features."
      features={[
        { icon: <Keyboard size={16} aria-hidden />, text: 'New conversation shortcut' },
        { icon: <Sparkles size={16} aria-hidden />, text: 'Quick summarize selection' },
        { icon: <ClipboardList size={16} aria-hidden />, text: 'Clipboard parsing' },
      ]}
    />
  );
}
