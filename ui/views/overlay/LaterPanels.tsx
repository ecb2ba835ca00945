import * as Popover from '@radix-ui/react-popover';
import { ChevronUp, History, Settings } from 'lucide-react';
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

/** The full conversation history browser, opened from "View All". */
export const HistoryBrowserShell = memo(function HistoryBrowserShell({
  anchor,
  open,
  onOpenChange,
}: PanelState) {
  return (
    <Popover.Root open={open} onOpenChange={onOpenChange}>
      <Panel
        anchor={anchor}
        className="later-panel"
        aria-label="Conversation History"
        // It opens as the recent panel closes and hands the focus back to its
        // button: that focus move must not close this one.
        onFocusOutside={(event) => event.preventDefault()}
      >
        <PanelHeader
          icon={<History size={15} />}
          title="Conversation History"
          subtitle="Every stored conversation, grouped by day, with search"
          actions={<CloseButton onClose={() => onOpenChange(false)} />}
        />
        <div className="later-panel__note">
          <p>The full history browser comes in a later version of Quenvar.</p>
          <p>Your five most recent conversations are in the recent conversations panel.</p>
        </div>
      </Panel>
    </Popover.Root>
  );
});
