import type { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { dynamicTool, jsonSchema, type JSONSchema7 } from 'ai';
import { errorText, type Logger } from '../log.js';
import type { AgentTool } from '../tools/agent-tool.js';
import { loadMcpConfig, type McpServerConfig } from './mcp-config.js';

const CONNECT_TIMEOUT_MS = 15_000;
const RETRY_AFTER_MS = 60_000;

interface Connection {
  client: Client;
  tools: AgentTool[];
}

type ServerState =
  | { kind: 'connecting'; ready: Promise<Connection | undefined> }
  | { kind: 'connected'; connection: Connection }
  | { kind: 'failed'; at: number };

/**
 * Stdio tool servers listed in the MCP configuration file. Each is started on
 * first use and kept running; one that fails to start is left out and tried
 * again a minute later, so a broken entry never blocks a chat.
 */
export class McpToolServers {
  private configs: Promise<McpServerConfig[]> | undefined;
  private readonly states = new Map<string, ServerState>();

  constructor(
    private readonly configPath: string,
    private readonly logger: Logger,
    private readonly reservedNames: ReadonlySet<string> = new Set(),
  ) {}

  async tools(): Promise<AgentTool[]> {
    const configs = await this.loadConfigs();
    const connections = await Promise.all(configs.map((config) => this.connection(config)));
    const taken = new Set(this.reservedNames);
    const tools: AgentTool[] = [];
    for (const connection of connections) {
      for (const agentTool of connection?.tools ?? []) {
        if (taken.has(agentTool.name)) {
          this.logger.warn('mcp', `Skipping tool "${agentTool.name}": the name is already taken`);
          continue;
        }
        taken.add(agentTool.name);
        tools.push(agentTool);
      }
    }
    return tools;
  }

  async close(): Promise<void> {
    const open = [...this.states.values()].flatMap((state) =>
      state.kind === 'connected' ? [state.connection] : [],
    );
    this.states.clear();
    await Promise.allSettled(open.map((connection) => connection.client.close()));
  }

  private loadConfigs(): Promise<McpServerConfig[]> {
    this.configs ??= loadMcpConfig(this.configPath).then((result) => {
      if (result.ok) {
        if (result.value.length > 0) {
          this.logger.info('mcp', `${result.value.length} tool server(s) configured`);
        }
        return result.value;
      }
      this.logger.warn('mcp', `Ignoring MCP configuration: ${result.error}`);
      return [];
    });
    return this.configs;
  }

  private async connection(config: McpServerConfig): Promise<Connection | undefined> {
    const state = this.states.get(config.name);
    if (state?.kind === 'connected') return state.connection;
    if (state?.kind === 'connecting') return state.ready;
    if (state?.kind === 'failed' && Date.now() - state.at < RETRY_AFTER_MS) return undefined;

    const ready = this.connect(config).then(
      (connection) => {
        this.states.set(config.name, { kind: 'connected', connection });
        return connection;
      },
      (error: unknown) => {
        this.logger.warn('mcp', `Tool server "${config.name}" did not start: ${errorText(error)}`);
        this.states.set(config.name, { kind: 'failed', at: Date.now() });
        return undefined;
      },
    );
    this.states.set(config.name, { kind: 'connecting', ready });
    return ready;
  }

  private async connect(config: McpServerConfig): Promise<Connection> {
    // The MCP client is loaded only when a configuration lists servers.
    const { Client } = await import('@modelcontextprotocol/sdk/client/index.js');
    const { getDefaultEnvironment, StdioClientTransport } =
      await import('@modelcontextprotocol/sdk/client/stdio.js');
    // Only the SDK's minimal environment plus the entry's own variables: the
    // sidecar's environment may hold secrets that a tool server has no need for.
    const transport = new StdioClientTransport({
      command: config.command,
      args: config.args,
      env: { ...getDefaultEnvironment(), ...config.env },
      ...(config.cwd ? { cwd: config.cwd } : {}),
      stderr: 'inherit',
    });
    const client = new Client({ name: 'quenvar-sidecar', version: '0.1.0' });
    transport.onclose = () => {
      const state = this.states.get(config.name);
      if (state?.kind === 'connected' && state.connection.client === client) {
        this.logger.warn(
          'mcp',
          `Tool server "${config.name}" exited; it will be restarted on next use`,
        );
        this.states.delete(config.name);
      }
    };
    try {
      await client.connect(transport, { timeout: CONNECT_TIMEOUT_MS });
      const listed = await client.listTools(undefined, { timeout: CONNECT_TIMEOUT_MS });
      const tools = listed.tools.map((definition) => wrapTool(config.name, client, definition));
      this.logger.info('mcp', `Tool server "${config.name}" offers ${tools.length} tool(s)`);
      return { client, tools };
    } catch (error) {
      await client.close().catch(() => undefined);
      throw error;
    }
  }
}

interface McpToolDefinition {
  name: string;
  description?: string | undefined;
  inputSchema: { type: 'object'; [key: string]: unknown };
  annotations?: { readOnlyHint?: boolean | undefined } | undefined;
}

/** Provider APIs accept tool names of letters, digits, "_" and "-", up to 64 characters. */
export function exposedToolName(server: string, toolName: string): string {
  return `${server}_${toolName}`.replace(/[^a-zA-Z0-9_-]/g, '_').slice(0, 64);
}

function wrapTool(server: string, client: Client, definition: McpToolDefinition): AgentTool {
  const name = exposedToolName(server, definition.name);
  return {
    name,
    // A server's tool is trusted to only read when it says so; silence means it may change things.
    requiresConfirmation: definition.annotations?.readOnlyHint !== true,
    tool: dynamicTool({
      description:
        definition.description ?? `Tool "${definition.name}" of the ${server} tool server`,
      inputSchema: jsonSchema(definition.inputSchema as JSONSchema7),
      execute: async (input, { abortSignal }) => {
        const result = await client.callTool(
          { name: definition.name, arguments: (input ?? {}) as Record<string, unknown> },
          undefined,
          abortSignal ? { signal: abortSignal } : undefined,
        );
        const text = contentText(result.content);
        if (result.isError) throw new Error(text || `${name} failed`);
        return result.structuredContent ?? text;
      },
    }),
  };
}

function contentText(content: unknown): string {
  if (!Array.isArray(content)) return '';
  return content
    .map((part: { type?: string; text?: string }) =>
      part.type === 'text' ? (part.text ?? '') : `[${part.type ?? 'content'}]`,
    )
    .join('\n');
}
