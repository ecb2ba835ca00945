/// <reference types="vite/client" />

// Build-time settings read by config.ts; every one is optional.
interface ImportMetaEnv {
  readonly VITE_AGENT_SERVER_URL?: string;
  readonly VITE_OPENAI_API_BASE?: string;
  readonly VITE_ANTHROPIC_API_BASE?: string;
  readonly VITE_XAI_API_BASE?: string;
  readonly VITE_GEMINI_API_BASE?: string;
}
