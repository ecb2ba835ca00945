import * as Collapsible from '@radix-ui/react-collapsible';
import { ChevronRight, Pencil, Star, Trash2 } from 'lucide-react';

import type { Persona } from '../../core/settings';
import { IconButton } from '../ui/IconButton';

interface PersonaCardProps {
  persona: Persona;
  isActive: boolean;
  onActivate: () => void;
  onEdit: () => void;
  onDelete: () => void;
}

/** One persona: name, marks, summary, its prompt on demand, and its actions. */
export function PersonaCard({ persona, isActive, onActivate, onEdit, onDelete }: PersonaCardProps) {
  return (
    <li
      className={isActive ? 'persona-card persona-card--active' : 'persona-card'}
      data-persona={persona.id}
      aria-current={isActive ? 'true' : undefined}
    >
      <div className="persona-card__top">
        <div className="persona-card__titles">
          <span className="persona-card__name">
            {persona.name}
            {persona.isDefault && (
              <Star size={13} className="persona-card__star" aria-label="Built-in" />
            )}
            {isActive && <span className="badge badge--active">Active</span>}
          </span>
          <p className="persona-card__summary">{persona.summary}</p>
        </div>
        <div className="persona-card__actions">
          {!isActive && (
            <button type="button" className="button button--small" onClick={onActivate}>
              Activate
            </button>
          )}
          <IconButton variant="ghost" label={`Edit ${persona.name}`} onClick={onEdit}>
            <Pencil size={14} aria-hidden />
          </IconButton>
          {!persona.isDefault && (
            <IconButton
              variant="ghost"
              className="icon-button--danger"
              label={`Delete ${persona.name}`}
              onClick={onDelete}
            >
              <Trash2 size={14} aria-hidden />
            </IconButton>
          )}
        </div>
      </div>
      <Collapsible.Root className="persona-card__prompt">
        <Collapsible.Trigger className="link-button persona-card__toggle">
          <ChevronRight size={13} className="persona-card__chevron" aria-hidden />
          View prompt
        </Collapsible.Trigger>
        <Collapsible.Content>
          <pre className="persona-card__prompt-text">{persona.prompt}</pre>
        </Collapsible.Content>
      </Collapsible.Root>
    </li>
  );
}
