import type { AgentTool } from './agent-tool.js';

/** Tools that come and go while the sidecar runs, such as those of external tool servers. */
export interface ToolSource {
  tools(): Promise<AgentTool[]>;
}

/** Every tool offered to the model for one request. */
export class ToolCatalog {
  constructor(
    private readonly builtIns: AgentTool[],
    private readonly extra: ToolSource | undefined,
  ) {}

  async forRequest(): Promise<AgentTool[]> {
    const extra = this.extra ? await this.extra.tools() : [];
    return [...this.builtIns, ...extra];
  }
}
