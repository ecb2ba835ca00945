import type { Tool } from 'ai';

/** Shown to the user when a tool needs an account that is not connected. */
export interface AccountNotice {
  provider: string;
  content: string;
}

/** Thrown by a tool whose account is missing or no longer authorised. */
export class AccountNotConnectedError extends Error {
  constructor(readonly notice: AccountNotice) {
    super(notice.content);
    this.name = 'AccountNotConnectedError';
  }
}

/** One tool offered to the model, with what the stream needs to report it. */
export interface AgentTool {
  name: string;
  tool: Tool;
  /**
   * True for tools that act outside on the user's behalf in a way others see
   * or that cannot be taken back (sending mail, changing a calendar): each
   * call waits for the user's approval. Reading, and drafts the user sends
   * themselves, run without asking.
   */
  requiresConfirmation: boolean;
  /**
   * For tools acting on a connected account: the notice to show when the
   * account is missing, checked before the call is announced as started.
   */
  accountCheck?: () => Promise<AccountNotice | null>;
}
