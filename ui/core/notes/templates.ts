import type { AppSettings } from '../settings/types';

// The shapes notes are written in. A template is Markdown: its headings are
// the notes' sections, the text under each says what goes there. "{{title}}"
// and "{{date}}" stand for the meeting's.

export interface NotesTemplate {
  id: string;
  name: string;
  body: string;
  /** The three that come with the app; they cannot be changed or removed. */
  builtIn?: boolean;
}

export const DEFAULT_TEMPLATE_ID = 'default';

export const BUILT_IN_TEMPLATES: readonly NotesTemplate[] = Object.freeze([
  {
    id: DEFAULT_TEMPLATE_ID,
    name: 'Meeting',
    builtIn: true,
    body: [
      '## Summary',
      'What the meeting was about and what came of it, in a few sentences, in the order it happened.',
      '',
      '## Decisions',
      'One bullet per decision taken, as it was agreed.',
      '',
      '## Action items',
      '- [ ] The task — owner, due date (owner and date only when said)',
      '',
      '## Open questions',
      'One bullet per question left unanswered or to follow up.',
    ].join('\n'),
  },
  {
    id: 'one-on-one',
    name: '1:1',
    builtIn: true,
    body: [
      '## Summary',
      'How things stand, in a few sentences.',
      '',
      '## Updates',
      'One bullet per piece of news or progress each side brought.',
      '',
      '## Feedback',
      'Feedback given either way, as said.',
      '',
      '## Decisions',
      'One bullet per decision taken.',
      '',
      '## Action items',
      '- [ ] The task — owner, due date (owner and date only when said)',
      '',
      '## Topics for next time',
      'What was put off or should come back.',
    ].join('\n'),
  },
  {
    id: 'interview',
    name: 'Interview',
    builtIn: true,
    body: [
      '## Summary',
      'Who was interviewed for what, and the overall impression the answers give, in a few sentences.',
      '',
      '## Questions and answers',
      'Each question asked, with the gist of the answer.',
      '',
      '## Strengths',
      'What the answers showed well, with the evidence.',
      '',
      '## Concerns',
      'Gaps or doubts the answers left, with the evidence.',
      '',
      '## Decisions',
      'Any decision about next steps that was said.',
      '',
      '## Action items',
      '- [ ] The task — owner, due date (owner and date only when said)',
      '',
      '## Open questions',
      'What to ask or check next.',
    ].join('\n'),
  },
]);

type TemplateSettings = Pick<AppSettings, 'meetingNotesTemplate' | 'meetingNotesTemplates'>;

const isTemplate = (value: unknown): value is NotesTemplate =>
  typeof value === 'object' &&
  value !== null &&
  typeof (value as NotesTemplate).id === 'string' &&
  typeof (value as NotesTemplate).name === 'string' &&
  typeof (value as NotesTemplate).body === 'string' &&
  (value as NotesTemplate).body.trim() !== '';

/** The built-ins, then the user's own usable templates. */
export function allTemplates(settings: Partial<TemplateSettings> | null): NotesTemplate[] {
  const own = Array.isArray(settings?.meetingNotesTemplates)
    ? settings.meetingNotesTemplates
        .filter(isTemplate)
        .map(({ id, name, body }) => ({ id, name, body }))
    : [];
  const builtInIds = new Set(BUILT_IN_TEMPLATES.map((t) => t.id));
  return [...BUILT_IN_TEMPLATES, ...own.filter((t) => !builtInIds.has(t.id))];
}

/** The chosen template; the default when none is chosen or the chosen one is gone. */
export function chosenTemplate(settings: Partial<TemplateSettings> | null): NotesTemplate {
  const templates = allTemplates(settings);
  return templates.find((t) => t.id === settings?.meetingNotesTemplate) ?? templates[0]!;
}

export interface TemplateValues {
  title: string;
  /** Milliseconds since the Unix epoch. */
  date: number;
}

/** The date as "YYYY-MM-DD" in local time. */
export function isoDate(at: number): string {
  const date = new Date(at);
  const two = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

/** The template with its placeholders filled; unknown ones are left as they are. */
export function renderTemplate(body: string, values: TemplateValues): string {
  return body.replace(/\{\{\s*(title|date)\s*\}\}/g, (_match, name: string) =>
    name === 'title' ? values.title : isoDate(values.date),
  );
}
