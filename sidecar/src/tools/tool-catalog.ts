import { asSchema } from 'ai';
import type { AgentTool } from './agent-tool.js';

/** Tools that come and go while the sidecar runs, such as those of external tool servers. */
export interface ToolSource {
  tools(): Promise<AgentTool[]>;
}

/** Every tool offered to the model for one request. */
export class ToolCatalog {
  private readonly builtIns: AgentTool[];

  constructor(
    builtIns: AgentTool[],
    private readonly extra: ToolSource | undefined,
  ) {
    this.builtIns = builtIns.map(withSchemaConvertedOnce);
  }

  async forRequest(): Promise<AgentTool[]> {
    const extra = this.extra ? await this.extra.tools() : [];
    return [...this.builtIns, ...extra];
  }
}

/**
 * Handed a zod schema, the AI SDK wraps it anew and converts it to JSON Schema
 * on every request, which cost more CPU than the rest of a short answer. A
 * schema wrapped once keeps its JSON Schema after the first conversion.
 */
function withSchemaConvertedOnce(agentTool: AgentTool): AgentTool {
  const { tool } = agentTool;
  return { ...agentTool, tool: { ...tool, inputSchema: asSchema(tool.inputSchema) } };
}
