import './settings-window.css';

import { useEffect, useState } from 'react';

import { settingsSectionIn } from '../../core/routes';
import { ScrollArea } from '../ui/ScrollArea';
import { useSpotlight } from '../ui/useSpotlight';
import { sectionByKey, sections } from './sections';
import { clearSectionRequest, readSectionRequest, SECTION_REQUEST_KEY } from './sectionRequest';
import { SettingsSidebar } from './SettingsSidebar';

/** The section a button asked for, else the one the address names, else the first. */
const firstSection = () =>
  (sectionByKey(readSectionRequest()) ?? sectionByKey(settingsSectionIn()) ?? sections[0]).key;

/** Shows the section that the other windows ask for while this page is open. */
function useSectionRequests(show: (key: string) => void) {
  useEffect(() => {
    // The request this page started with has been served.
    clearSectionRequest();
    const onStorage = (event: StorageEvent) => {
      if (event.key !== SECTION_REQUEST_KEY || event.newValue === null) return;
      const requested = sectionByKey(readSectionRequest());
      clearSectionRequest();
      if (requested) show(requested.key);
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [show]);
}

/** The settings window: a sidebar of sections and the chosen one beside it. */
export function AdvancedSettingsPage() {
  const [chosen, setChosen] = useState<string>(firstSection);
  const [collapsed, setCollapsed] = useState(false);
  useSpotlight();
  useSectionRequests(setChosen);
  const { Section } = sectionByKey(chosen) ?? sections[0];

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
