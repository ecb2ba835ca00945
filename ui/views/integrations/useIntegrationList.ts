import { useCallback, useEffect, useRef, useState } from 'react';

import { getAvailableIntegrations, type Integration } from './integrationList';

const failureText = (error: unknown) =>
  error instanceof Error ? error.message : String(error ?? '');

/**
 * A view's own list of cards, with connect and disconnect. `rebuild` replaces
 * every card's state with a fresh list; an outcome that lands after the
 * panel closed still reaches its card.
 */
export function useIntegrationList() {
  const [integrations, setIntegrations] = useState<Integration[]>([]);
  const current = useRef(integrations);
  useEffect(() => {
    current.current = integrations;
  });

  const merge = useCallback((id: string, change: Partial<Integration>) => {
    setIntegrations((list) => list.map((card) => (card.id === id ? { ...card, ...change } : card)));
  }, []);

  const rebuild = useCallback(async () => {
    setIntegrations(await getAvailableIntegrations());
  }, []);

  const connect = useCallback(
    async (id: string) => {
      const card = current.current.find((entry) => entry.id === id);
      if (!card) return;
      if (!card.isAvailable) {
        merge(id, { connectMessage: card.connectMessage || 'Coming soon' });
        return;
      }
      merge(id, { isConnecting: true, connectMessage: null });
      try {
        await card.connect();
        merge(id, {
          isConnecting: false,
          isConnected: true,
          connectMessage: 'Connected successfully',
        });
      } catch (error) {
        merge(id, {
          isConnecting: false,
          isConnected: false,
          connectMessage: failureText(error) || 'Failed to connect',
        });
      }
    },
    [merge],
  );

  const disconnect = useCallback(
    async (id: string) => {
      const card = current.current.find((entry) => entry.id === id);
      if (!card) return;
      merge(id, { isConnecting: true });
      try {
        await card.disconnect();
        merge(id, {
          isConnecting: false,
          isConnected: false,
          connectMessage: 'Disconnected successfully',
        });
      } catch (error) {
        merge(id, {
          isConnecting: false,
          isConnected: false,
          connectMessage: failureText(error) || 'Failed to disconnect',
        });
      }
    },
    [merge],
  );

  return { integrations, rebuild, connect, disconnect };
}
