import type { ReactNode } from 'react';

interface SectionHeaderProps {
  title: string;
  text: string;
  actions?: ReactNode;
}

/** A section's heading and its one-line description, with buttons on the right. */
export function SectionHeader({ title, text, actions }: SectionHeaderProps) {
  return (
    <header className="header header--section">
      <div className="header__titles">
        <h2 className="header__title">{title}</h2>
        <p className="header__subtitle">{text}</p>
      </div>
      {actions && <div className="header__actions">{actions}</div>}
    </header>
  );
}
