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
   * For tools acting on a connected account: the notice to show when the
   * account is missing, checked before the call is announced as started.
   */
  accountCheck?: () => Promise<AccountNotice | null>;
}
