import * as Popover from '@radix-ui/react-popover';
import { ChevronUp, Settings } from 'lucide-react';
import { memo, type RefObject } from 'react';

import { useVersion } from '../hooks/useVersion';
import { IconButton } from '../ui/IconButton';
import { Panel, PanelHeader } from '../ui/Panel';

// Panels whose content arrives in later versions: they open and close like
// the others and say so plainly.

interface PanelState {
  anchor: RefObject<HTMLElement | null>;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

function CloseButton({ onClose }: { onClose: () => void }) {
  return (
    <IconButton variant="ghost" label="Close" onClick={onClose}>
      <ChevronUp size={16} />
    </IconButton>
  );
}

/** The settings button and its panel. */
export const QuickSettingsShell = memo(function QuickSettingsShell({
  anchor,
  open,
  onOpenChange,
}: PanelState) {
  const { version } = useVersion();
  return (
    <Popover.Root open={open} onOpenChange={onOpenChange}>
      <Popover.Trigger asChild>
        <IconButton label="Open Settings">
          <Settings size={18} />
        </IconButton>
      </Popover.Trigger>
      <Panel anchor={anchor} className="later-panel" aria-label="AI Configuration">
        <PanelHeader
          icon={<Settings size={15} />}
          title={<span className="gradient-text">AI Configuration</span>}
          subtitle="Configure your AI provider, authentication, and model preferences for the best experience."
          actions={<CloseButton onClose={() => onOpenChange(false)} />}
        />
        <div className="later-panel__note">
          <p>Quick settings come in a later version of Quenvar.</p>
          {version && <p className="later-panel__version">Version {version}</p>}
        </div>
      </Panel>
    </Popover.Root>
  );
});
