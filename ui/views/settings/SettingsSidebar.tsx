import { ChevronLeft, ChevronRight } from 'lucide-react';

import { IconButton } from '../ui/IconButton';
import type { SettingsSection } from './sections';

interface SettingsSidebarProps {
  sections: readonly SettingsSection[];
  chosen: string;
  onChoose: (key: string) => void;
  collapsed: boolean;
  onToggle: () => void;
}

/** The section list: full labels, or only their first letters when collapsed. */
export function SettingsSidebar({
  sections,
  chosen,
  onChoose,
  collapsed,
  onToggle,
}: SettingsSidebarProps) {
  const Chevron = collapsed ? ChevronRight : ChevronLeft;
  return (
    <nav className="settings-sidebar" aria-label="Settings sections">
      <div className="settings-sidebar__top">
        <IconButton
          variant="ghost"
          label={collapsed ? 'Expand' : 'Collapse'}
          aria-expanded={!collapsed}
          onClick={onToggle}
        >
          <Chevron size={16} aria-hidden />
        </IconButton>
        {!collapsed && <span className="settings-sidebar__title">Advanced</span>}
      </div>
      <ul className="settings-sidebar__list">
        {sections.map(({ key, label }) => (
          <li key={key}>
            <button
              type="button"
              className="settings-sidebar__item spot"
              aria-current={key === chosen ? 'page' : undefined}
              aria-label={collapsed ? label : undefined}
              title={collapsed ? label : undefined}
              data-section={key}
              onClick={() => onChoose(key)}
            >
              {collapsed ? label.charAt(0) : label}
            </button>
          </li>
        ))}
      </ul>
    </nav>
  );
}
