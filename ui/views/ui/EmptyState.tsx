import type { ReactNode } from 'react';

interface EmptyStateProps {
  /** An icon, hidden from assistive technology by its caller. */
  icon: ReactNode;
  title: string;
  text?: string;
}

/** What a panel shows in place of a list with nothing in it. */
export function EmptyState({ icon, title, text }: EmptyStateProps) {
  return (
    <div className="empty-state">
      {icon}
      <p className="empty-state__title">{title}</p>
      {text && <p className="empty-state__text">{text}</p>}
    </div>
  );
}
