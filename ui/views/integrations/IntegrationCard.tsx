import type { Integration } from './integrationList';

/** The busy labels differ between the overlay ("...") and the settings window ("…"). */
export interface BusyLabels {
  connecting: string;
  disconnecting: string;
}

export const OVERLAY_BUSY_LABELS: BusyLabels = {
  connecting: 'Connecting...',
  disconnecting: 'Disconnecting...',
};

export const SETTINGS_BUSY_LABELS: BusyLabels = {
  connecting: 'Connecting\u2026',
  disconnecting: 'Disconnecting\u2026',
};

interface IntegrationCardProps {
  integration: Integration;
  busyLabels: BusyLabels;
  onConnect: () => void;
  onDisconnect: () => void;
}

export function IntegrationCard({
  integration,
  busyLabels,
  onConnect,
  onDisconnect,
}: IntegrationCardProps) {
  const { name, description, icon, isAvailable, isConnected, isConnecting, connectMessage } =
    integration;
  return (
    <li className="integration-card spot" data-integration={integration.id}>
      <span className="integration-card__icon">{icon}</span>
      <div className="integration-card__text">
        <span className="integration-card__name">
          {name}
          {!isAvailable && <span className="badge badge--muted">Coming soon</span>}
        </span>
        <span className="integration-card__description">{description}</span>
        {connectMessage && (
          <span className="integration-card__message" title={connectMessage}>
            {connectMessage}
          </span>
        )}
      </div>
      {isConnected ? (
        <button
          type="button"
          className="button button--small"
          disabled={isConnecting}
          onClick={onDisconnect}
        >
          {isConnecting ? busyLabels.disconnecting : 'Disconnect'}
        </button>
      ) : (
        <button
          type="button"
          className="button button--primary button--small"
          disabled={isConnecting || !isAvailable}
          onClick={onConnect}
        >
          {isConnecting ? busyLabels.connecting : 'Connect'}
        </button>
      )}
    </li>
  );
}
