import * as Popover from '@radix-ui/react-popover';
import { Settings } from 'lucide-react';
import { memo, useEffect, type RefObject } from 'react';

import { EmptyState } from '../ui/EmptyState';
import { Panel, PanelHeader } from '../ui/Panel';
import { ScrollArea } from '../ui/ScrollArea';
import { IntegrationCard, OVERLAY_BUSY_LABELS } from './IntegrationCard';
import { INTEGRATION_GROUPS } from './integrationList';
import { useIntegrationList } from './useIntegrationList';

interface IntegrationsProps {
  isOpen: boolean;
  onClose: () => void;
  /** The bar: the panel drops below it at its width. */
  anchor: RefObject<HTMLElement | null>;
}

/** The overlay's integrations panel; stays mounted while closed so a running connect lands. */
export const Integrations = memo(function Integrations({
  isOpen,
  onClose,
  anchor,
}: IntegrationsProps) {
  const { integrations, rebuild, connect, disconnect } = useIntegrationList();

  useEffect(() => {
    if (isOpen) void rebuild();
  }, [isOpen, rebuild]);

  const groups = INTEGRATION_GROUPS.map((group) => ({
    ...group,
    cards: integrations.filter((card) => (group.ids as readonly string[]).includes(card.id)),
  })).filter((group) => group.cards.length > 0);

  return (
    <Popover.Root open={isOpen} onOpenChange={(open) => !open && onClose()}>
      <Panel
        anchor={anchor}
        className="integrations-panel"
        aria-label="Integrations"
        // It opens as the settings panel closes and hands the focus back to
        // the settings button: that focus move must not close this one.
        onFocusOutside={(event) => event.preventDefault()}
      >
        <PanelHeader
          title={<span className="gradient-text header__title--large">Integrations</span>}
          subtitle="Connect and manage your third-party integrations"
        />
        <ScrollArea className="integrations-panel__scroll">
          {groups.length === 0 ? (
            <EmptyState
              icon={<Settings size={32} aria-hidden />}
              title="No integrations available"
              text="Integrations will appear here when available"
            />
          ) : (
            groups.map((group) => (
              <section key={group.title} className="integration-group" aria-label={group.title}>
                <h3 className="integration-group__title">{group.title}</h3>
                <p className="integration-group__subtitle">{group.subtitle}</p>
                <ul className="integration-grid">
                  {group.cards.map((card) => (
                    <IntegrationCard
                      key={card.id}
                      integration={card}
                      busyLabels={OVERLAY_BUSY_LABELS}
                      onConnect={() => void connect(card.id)}
                      onDisconnect={() => void disconnect(card.id)}
                    />
                  ))}
                </ul>
              </section>
            ))
          )}
        </ScrollArea>
      </Panel>
    </Popover.Root>
  );
});
