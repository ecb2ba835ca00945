import type { ReactNode } from 'react';

interface SectionHeaderProps {
  title: string;
  text: string;
  actions?: ReactNode;
}

/** A section's heading and its one-line description, with buttons on the right. */
export function SectionHeader({ title, text, actions }: SectionHeaderProps) {
  return (
    <header className="section-header">
      <div className="section-header__titles">
        <h2 className="section-header__title">{title}</h2>
        <p className="section-header__text">{text}</p>
      </div>
      {actions && <div className="section-header__actions">{actions}</div>}
    </header>
  );
}
