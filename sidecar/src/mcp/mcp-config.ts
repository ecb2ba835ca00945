import { readFile } from 'node:fs/promises';
import { errorText } from '../log.js';
import { fail, ok, type Result } from '../result.js';

/** One stdio tool server from the MCP configuration file. */
export interface McpServerConfig {
  name: string;
  command: string;
  args: string[];
  env: Record<string, string>;
  cwd: string | undefined;
}

/**
 * Reads the optional MCP configuration file:
 *   { "mcpServers": { "<name>": { "command": "...", "args": [...], "env": {...}, "cwd": "...", "disabled": false } } }
 * A missing file means no extra servers; an unreadable file or entry is an error
 * that names what is wrong, so the user can fix the file.
 */
export async function loadMcpConfig(filePath: string): Promise<Result<McpServerConfig[]>> {
  let text: string;
  try {
    text = await readFile(filePath, 'utf8');
  } catch (error) {
    if ((error as NodeJS.ErrnoException).code === 'ENOENT') return ok([]);
    return fail(`cannot read ${filePath}: ${errorText(error)}`);
  }
  let doc: unknown;
  try {
    doc = JSON.parse(text);
  } catch (error) {
    return fail(`${filePath} is not valid JSON: ${errorText(error)}`);
  }
  return parseMcpConfig(doc);
}

export function parseMcpConfig(doc: unknown): Result<McpServerConfig[]> {
  if (!isRecord(doc) || !isRecord(doc.mcpServers)) {
    return fail('expected an object with "mcpServers"');
  }
  const servers: McpServerConfig[] = [];
  for (const [name, entry] of Object.entries(doc.mcpServers)) {
    if (!isRecord(entry)) return fail(`server "${name}" must be an object`);
    if (entry.disabled === true) continue;
    if (typeof entry.command !== 'string' || entry.command.trim() === '') {
      return fail(`server "${name}" needs a "command"`);
    }
    const args = entry.args ?? [];
    if (!Array.isArray(args) || !args.every((arg) => typeof arg === 'string')) {
      return fail(`server "${name}": "args" must be a list of texts`);
    }
    const env = entry.env ?? {};
    if (!isRecord(env) || !Object.values(env).every((value) => typeof value === 'string')) {
      return fail(`server "${name}": "env" must map names to texts`);
    }
    if (entry.cwd !== undefined && typeof entry.cwd !== 'string') {
      return fail(`server "${name}": "cwd" must be a text`);
    }
    servers.push({
      name,
      command: entry.command,
      args: args as string[],
      env: env as Record<string, string>,
      cwd: entry.cwd as string | undefined,
    });
  }
  return ok(servers);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
