import { ChevronUp, Download, Mail, NotebookPen, RotateCcw, Square } from 'lucide-react';
import { memo, useState } from 'react';

import { allTemplates } from '../../core/notes';
import { getSettings } from '../../core/settings/store';
import { CopyButton } from '../ui/CopyButton';
import { DockedPanel } from '../ui/DockedPanel';
import { IconButton } from '../ui/IconButton';
import { PanelHeader } from '../ui/Panel';
import { Spinner } from '../ui/Spinner';
import type { MeetingNotes } from './useMeetingNotes';
import './notes.css';

const dateTime = (at: number) =>
  new Date(at).toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });

/** The notes of one meeting: written as they stream in, then the user's to edit, copy and export. */
export const NotesPanel = memo(function NotesPanel({ notes }: { notes: MeetingNotes }) {
  const { record, state, open, setOpen } = notes;
  const [confirmingEmail, setConfirmingEmail] = useState(false);
  const [templateId, setTemplateId] = useState<string | null>(null);
  if (!record) return null;
  const writing = state.phase === 'writing';
  const stopped = state.phase === 'failed' || state.phase === 'cancelled';
  const markdown = writing ? state.text : (record.notes?.markdown ?? (stopped ? '' : state.text));
  const templates = allTemplates(getSettings());
  const chosen = templateId ?? record.notes?.templateId ?? templates[0]!.id;
  const canWrite = record.lines.length > 0 && !writing;
  const hasNotes = Boolean(record.notes?.markdown.trim()) && !writing;

  return (
    <DockedPanel
      open={open}
      onOpenChange={setOpen}
      className="notes-panel"
      aria-label="Meeting Notes"
      onFocusOutside={(event) => event.preventDefault()}
    >
      <PanelHeader
        icon={<NotebookPen size={15} />}
        title="Meeting Notes"
        subtitle={`${dateTime(record.startedAt)} · ${
          record.transcriptRemoved ? 'transcript removed' : `${record.lines.length} lines`
        }`}
        actions={
          <>
            <CopyButton
              text={markdown}
              label="Copy notes"
              copiedLabel="Copied"
              iconSize={15}
              disabled={!hasNotes}
            />
            <IconButton
              variant="ghost"
              label="Export as Markdown"
              disabled={!hasNotes}
              onClick={() => void notes.exportNotes()}
            >
              <Download size={15} />
            </IconButton>
            <IconButton
              variant="ghost"
              label="Draft a follow-up e-mail"
              disabled={!hasNotes}
              onClick={() => setConfirmingEmail(true)}
            >
              <Mail size={15} />
            </IconButton>
            <IconButton variant="ghost" label="Close" onClick={() => setOpen(false)}>
              <ChevronUp size={16} />
            </IconButton>
          </>
        }
      />
      <div className="notes-panel__controls">
        <input
          className="text-input notes-panel__title"
          aria-label="Meeting title"
          defaultValue={record.title}
          key={record.id + record.title}
          onBlur={(event) => notes.rename(event.currentTarget.value)}
          onKeyDown={(event) => event.key === 'Enter' && event.currentTarget.blur()}
        />
        <select
          className="text-input notes-panel__template"
          aria-label="Notes template"
          value={chosen}
          disabled={writing}
          onChange={(event) => setTemplateId(event.currentTarget.value)}
        >
          {templates.map((template) => (
            <option key={template.id} value={template.id}>
              {template.name}
            </option>
          ))}
        </select>
        {writing ? (
          <button type="button" className="button button--compact spot" onClick={notes.cancel}>
            <Square size={13} aria-hidden />
            Cancel
          </button>
        ) : stopped ? (
          <button type="button" className="button button--compact spot" onClick={notes.resume}>
            <RotateCcw size={13} aria-hidden />
            {state.phase === 'failed' ? 'Retry' : 'Continue'}
          </button>
        ) : (
          <button
            type="button"
            className="button button--compact button--primary spot"
            disabled={!canWrite}
            title={canWrite ? undefined : 'The transcript of this meeting is no longer kept'}
            onClick={() => notes.rewrite(chosen)}
          >
            <NotebookPen size={13} aria-hidden />
            {record.notes || stopped ? 'Write again' : 'Write meeting notes'}
          </button>
        )}
      </div>
      {writing && (
        <p className="notes-panel__progress" role="status">
          <Spinner size={14} />
          {state.label}
        </p>
      )}
      {state.phase === 'failed' && state.error && (
        <p className="notes-panel__problem" role="alert">
          {state.error}
          {state.partsDone > 0 &&
            ` (${state.partsDone} of ${state.parts} parts are done and are not asked again.)`}
        </p>
      )}
      {state.phase === 'cancelled' && (
        <p className="notes-panel__status" role="status">
          Cancelled. {state.partsDone} of {state.parts} parts were written up; continue to finish
          the rest.
        </p>
      )}
      {notes.problem && (
        <p className="notes-panel__problem" role="alert">
          {notes.problem}
        </p>
      )}
      {notes.notice && (
        <p className="notes-panel__status" role="status">
          {notes.notice}
        </p>
      )}
      {confirmingEmail && (
        <div className="notes-panel__confirm" role="group" aria-label="Follow-up e-mail">
          <span>
            Ask the assistant to write a follow-up e-mail from these notes as a Gmail draft? Nothing
            is sent.
          </span>
          <button
            type="button"
            className="button button--compact button--primary spot"
            onClick={() => {
              setConfirmingEmail(false);
              notes.draftEmail();
            }}
          >
            Draft it
          </button>
          <button
            type="button"
            className="button button--compact spot"
            onClick={() => setConfirmingEmail(false)}
          >
            Not now
          </button>
        </div>
      )}
      <textarea
        className="notes-panel__editor"
        aria-label="Notes"
        value={markdown}
        readOnly={writing}
        placeholder={
          record.lines.length > 0
            ? 'Notes from the whole transcript appear here as they are written.'
            : 'No notes were written for this meeting.'
        }
        onChange={(event) => notes.editNotes(event.currentTarget.value)}
        spellCheck
      />
    </DockedPanel>
  );
});
