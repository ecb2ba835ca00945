// First: the globals the dependencies expect must exist before any of them loads.
import './runtime-globals.js';
import v8 from 'node:v8';
import { routeAiWarnings } from './ai-warnings.js';
import { createApp } from './app.js';
import { consoleLogger, errorText } from './log.js';
import { loadSettings, safeHomeDir } from './settings.js';
import { createSidecarTools } from './sidecar-tools.js';

/** Entry point: node dist/server.js, port from AGENT_PORT (default 8765). */
function main(): void {
  // Each answer leaves behind web-stream objects (fetch and the AI SDK are
  // built on them) that only a full collection frees, so they pile up in the
  // old generation, which V8 would let grow to several times what is live
  // (about 190 MB after 2000 short answers). Growing it by half of what is
  // live at each collection keeps the process near 130 MB for no measurable
  // CPU. V8 reads the factor at each collection, so setting it here works
  // as well as on the command line.
  v8.setFlagsFromString('--heap-growing-percent=50');
  const logger = consoleLogger;
  const settings = loadSettings(process.env, safeHomeDir());
  if (!settings.ok) {
    logger.error('sidecar', `Invalid configuration: ${settings.error}`);
    process.exit(1);
  }
  routeAiWarnings(logger);
  const { catalog, mcp } = createSidecarTools(settings.value, logger);
  const app = createApp({ settings: settings.value, tools: catalog, logger });

  app.server.on('error', (error) => {
    logger.error(
      'sidecar',
      `Cannot listen on ${settings.value.host}:${settings.value.port}: ${errorText(error)}`,
    );
    process.exit(1);
  });
  app.server.listen(settings.value.port, settings.value.host, () => {
    logger.info('sidecar', `Listening on http://${settings.value.host}:${app.port()}`);
    // Start configured tool servers now so the first question does not wait for them.
    void mcp.tools();
  });

  let stopping = false;
  const stop = (signal: string) => {
    if (stopping) return;
    stopping = true;
    logger.info('sidecar', `${signal} received, shutting down`);
    app.server.closeAllConnections();
    app.server.close();
    void mcp.close().finally(() => process.exit(0));
    setTimeout(() => process.exit(0), 2000).unref();
  };
  process.on('SIGTERM', () => stop('SIGTERM'));
  process.on('SIGINT', () => stop('SIGINT'));
}

main();
