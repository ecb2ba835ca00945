import './settings.css';

import { useState } from 'react';

import { ScrollArea } from '../ui/ScrollArea';
import { useSpotlight } from '../ui/useSpotlight';
import { sections } from './sections';
import { SettingsSidebar } from './SettingsSidebar';

/** The settings window: a sidebar of sections and the chosen one beside it. */
export function AdvancedSettingsPage() {
  const [chosen, setChosen] = useState(sections[0].key);
  const [collapsed, setCollapsed] = useState(false);
  useSpotlight();
  const { Section } = sections.find((section) => section.key === chosen) ?? sections[0];

  return (
    <div className={collapsed ? 'settings-page settings-page--collapsed' : 'settings-page'}>
      <SettingsSidebar
        sections={sections}
        chosen={chosen}
        onChoose={setChosen}
        collapsed={collapsed}
        onToggle={() => setCollapsed((value) => !value)}
      />
      <main className="settings-main">
        <h1 className="settings-main__heading gradient-text">advanced settings</h1>
        <ScrollArea className="settings-main__scroll">
          <div className="settings-main__body">
            <Section key={chosen} />
          </div>
        </ScrollArea>
      </main>
    </div>
  );
}
