import type { AddressInfo } from 'node:net';
import { routeAiWarnings } from '../../src/ai-warnings.js';
import { createApp, type App } from '../../src/app.js';
import { memoryLogger } from '../../src/log.js';
import type { McpToolServers } from '../../src/mcp/mcp-tool-servers.js';
import { loadSettings, type Settings } from '../../src/settings.js';
import { createSidecarTools } from '../../src/sidecar-tools.js';

export interface TestApp {
  app: App;
  settings: Settings;
  port: number;
  url: string;
  logger: ReturnType<typeof memoryLogger>;
  mcp: McpToolServers;
  close(): Promise<void>;
}

/**
 * Starts the sidecar in-process on an ephemeral loopback port. The home
 * directory is a path that does not exist, so no real credentials or MCP
 * configuration of the machine are ever read. `overrides` replaces settings
 * that have no variable, such as the request timeouts.
 */
export async function startTestApp(
  env: Record<string, string | undefined> = {},
  overrides: Partial<Settings> = {},
): Promise<TestApp> {
  const loaded = loadSettings({ AGENT_PORT: '0', ...env }, '/nonexistent-home-for-tests');
  if (!loaded.ok) throw new Error(loaded.error);
  const settings = { ...loaded.value, ...overrides };
  const logger = memoryLogger();
  routeAiWarnings(logger);
  const { catalog, mcp } = createSidecarTools(settings, logger);
  const app = createApp({ settings, tools: catalog, logger });
  await new Promise<void>((resolve) => app.server.listen(0, '127.0.0.1', resolve));
  const port = (app.server.address() as AddressInfo).port;
  return {
    app,
    settings,
    port,
    url: `http://127.0.0.1:${port}`,
    logger,
    mcp,
    async close() {
      await mcp.close();
      app.server.closeAllConnections();
      await new Promise<void>((resolve) => app.server.close(() => resolve()));
    },
  };
}
