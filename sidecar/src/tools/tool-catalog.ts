import { GoogleAccount } from '../google/google-account.js';
import { calendarTools } from '../google/calendar-tools.js';
import { driveTools } from '../google/drive-tools.js';
import { gmailTools } from '../google/gmail-tools.js';
import type { Logger } from '../log.js';
import type { McpToolServers } from '../mcp/mcp-tool-servers.js';
import type { GoogleSettings } from '../settings.js';
import type { AgentTool } from './agent-tool.js';
import { timeTool } from './time-tool.js';

/** The sidecar's own tools: the clock and the Google Workspace tools. */
export function builtInTools(google: GoogleSettings, logger: Logger): AgentTool[] {
  const context = { account: new GoogleAccount(google, logger), rootUrl: google.apiRootUrl };
  return [timeTool(), ...gmailTools(context), ...calendarTools(context), ...driveTools(context)];
}

/** Every tool offered to the model for one request. */
export class ToolCatalog {
  constructor(
    private readonly builtIns: AgentTool[],
    private readonly mcp: McpToolServers | undefined,
  ) {}

  get builtInNames(): ReadonlySet<string> {
    return new Set(this.builtIns.map((t) => t.name));
  }

  async forRequest(): Promise<AgentTool[]> {
    const extra = this.mcp ? await this.mcp.tools() : [];
    return [...this.builtIns, ...extra];
  }
}
