import { calendarTools } from './google/calendar-tools.js';
import { driveTools } from './google/drive-tools.js';
import { GoogleAccount } from './google/google-account.js';
import { gmailTools } from './google/gmail-tools.js';
import type { Logger } from './log.js';
import { McpToolServers } from './mcp/mcp-tool-servers.js';
import type { GoogleSettings, Settings } from './settings.js';
import type { AgentTool } from './tools/agent-tool.js';
import { timeTool } from './tools/time-tool.js';
import { ToolCatalog } from './tools/tool-catalog.js';

/** The sidecar's own tools: the clock and the Google Workspace tools. */
export function builtInTools(google: GoogleSettings, logger: Logger): AgentTool[] {
  const context = { account: new GoogleAccount(google, logger), rootUrl: google.apiRootUrl };
  return [timeTool(), ...gmailTools(context), ...calendarTools(context), ...driveTools(context)];
}

export interface SidecarTools {
  catalog: ToolCatalog;
  /** The configured tool servers; whoever stops the sidecar closes them. */
  mcp: McpToolServers;
}

/** Built-in tools plus those of the configured MCP servers, which may not take a built-in's name. */
export function createSidecarTools(settings: Settings, logger: Logger): SidecarTools {
  const builtIns = builtInTools(settings.google, logger);
  const reserved = new Set(builtIns.map((t) => t.name));
  const mcp = new McpToolServers(settings.mcpConfigPath, logger, reserved);
  return { catalog: new ToolCatalog(builtIns, mcp), mcp };
}
