import { MessagesSquare, Trash2 } from 'lucide-react';
import { useState } from 'react';

import { clearChatHistory, loadChatHistory } from '../../core/conversations';
import { SectionHeader } from './SectionHeader';
import { UsageSection } from './UsageSection';

/** The stored conversations: how many, and clearing the list (files on disk stay). */
export function ManageDataSection() {
  const [count, setCount] = useState(() => loadChatHistory().length);
  const clear = () => {
    clearChatHistory();
    setCount(loadChatHistory().length);
  };
  return (
    <section className="settings-section" aria-label="Manage Data">
      <SectionHeader title="Manage Data" text="Review and maintain your local chat data." />
      <div className="section-card">
        <span className="section-card__glyph">
          <MessagesSquare size={18} aria-hidden />
        </span>
        <p className="section-card__line">
          Conversations stored locally: <strong className="data-count">{count}</strong>
        </p>
        <button type="button" className="button button--danger-solid" onClick={clear}>
          <Trash2 size={15} aria-hidden /> Clear chat history
        </button>
      </div>
      <UsageSection />
    </section>
  );
}
