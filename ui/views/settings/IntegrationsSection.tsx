import { Settings } from 'lucide-react';
import { useEffect, useState } from 'react';

import { IntegrationCard, SETTINGS_BUSY_LABELS } from '../integrations/IntegrationCard';
import { useIntegrationList } from '../integrations/useIntegrationList';
import { EmptyState } from '../ui/EmptyState';
import { SectionHeader } from './SectionHeader';

/** The integration cards in one grid; the list is built each time the section is shown. */
export function IntegrationsSection() {
  const { integrations, rebuild, connect, disconnect } = useIntegrationList();
  const [isLoading, setIsLoading] = useState(true);

  useEffect(() => {
    let live = true;
    void rebuild()
      .catch((error: unknown) =>
        console.error('[Integrations] Could not list integrations:', error),
      )
      .finally(() => live && setIsLoading(false));
    return () => {
      live = false;
    };
  }, [rebuild]);

  return (
    <section className="settings-section" aria-label="Integrations">
      <SectionHeader
        title="Integrations"
        text="Manage third-party connections outside the main UI."
      />
      {isLoading ? (
        <p className="section-loading" role="status">
          <Settings size={14} className="spinner" aria-hidden /> Loading…
        </p>
      ) : integrations.length === 0 ? (
        <EmptyState icon={<Settings size={32} aria-hidden />} title="No integrations available" />
      ) : (
        <ul className="integration-grid integration-grid--section">
          {integrations.map((card) => (
            <IntegrationCard
              key={card.id}
              integration={card}
              busyLabels={SETTINGS_BUSY_LABELS}
              onConnect={() => void connect(card.id)}
              onDisconnect={() => void disconnect(card.id)}
            />
          ))}
        </ul>
      )}
    </section>
  );
}
