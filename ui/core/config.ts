// Addresses of the services the UI talks to. Each can be changed at build time
// through a VITE_* variable; the defaults are the local agent server and the
// providers' public APIs.

function configured(value: string | undefined, fallback: string): string {
  const text = value?.trim();
  return text ? text.replace(/\/+$/, '') : fallback;
}

const env = import.meta.env;

/** The agent sidecar, reached on the loopback interface. */
export const AGENT_SERVER_URL = configured(env.VITE_AGENT_SERVER_URL, 'http://127.0.0.1:8765');

/** API bases of the built-in providers (paths are appended to them). */
export const PROVIDER_API_BASES = {
  openai: configured(env.VITE_OPENAI_API_BASE, 'https://api.openai.com'),
  claude: configured(env.VITE_ANTHROPIC_API_BASE, 'https://api.anthropic.com'),
  grok: configured(env.VITE_XAI_API_BASE, 'https://api.x.ai'),
  gemini: configured(env.VITE_GEMINI_API_BASE, 'https://generativelanguage.googleapis.com'),
} as const;
