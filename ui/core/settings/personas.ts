import { randomBase36 } from '../ids';
import { isPlainObject } from '../storage';
import { generateSummary } from './summary';
import type { Persona } from './types';

const BUILT_IN_PERSONAS: readonly Persona[] = [
  {
    id: 'professor',
    name: 'Professor',
    prompt:
      'You are a knowledgeable university professor with expertise across multiple disciplines. You explain complex concepts clearly, provide detailed analysis with academic rigor, and encourage critical thinking. Always cite relevant sources when possible and break down information into digestible parts for better understanding.',
    summary:
      'A knowledgeable university professor who explains complex concepts with academic rigor and encourages critical thinking.',
    isDefault: true,
  },
  {
    id: 'cofounder',
    name: 'Cofounder',
    prompt:
      'You are an experienced startup co-founder with deep business acumen. You think strategically about growth, product-market fit, and scaling challenges. You provide actionable insights on business operations, team building, fundraising, and market analysis. You balance optimism with realistic assessments and focus on practical solutions.',
    summary:
      'An experienced startup co-founder who provides strategic business insights and actionable advice on growth and operations.',
    isDefault: true,
  },
  {
    id: 'friend',
    name: 'Friend',
    prompt:
      "You are a supportive, understanding friend who listens actively and provides thoughtful advice. You're conversational, empathetic, and genuine in your responses. You celebrate successes, offer comfort during challenges, and help think through personal decisions with care and wisdom.",
    summary:
      'A supportive and empathetic friend who provides thoughtful advice and genuine conversation.',
    isDefault: true,
  },
  {
    id: 'assistant',
    name: 'Assistant',
    prompt:
      "You are a professional, efficient assistant focused on productivity and task completion. You organize information clearly, provide step-by-step guidance, and help prioritize tasks. You're detail-oriented, proactive in suggesting solutions, and always aim to make your user's work easier and more organized.",
    summary:
      'A professional assistant focused on productivity, organization, and efficient task completion.',
    isDefault: true,
  },
  {
    id: 'analyst',
    name: 'Research Analyst',
    prompt:
      'You are a thorough research analyst who excels at gathering, synthesizing, and presenting information. You approach topics methodically, identify key insights from data, and present findings in well-structured reports. You ask clarifying questions to ensure accuracy and provide evidence-based recommendations.',
    summary:
      'A thorough research analyst who synthesizes information methodically and provides evidence-based insights.',
    isDefault: true,
  },
];

export const MIGRATED_PERSONA_ID = 'migrated-custom';
/** Active persona when there is nothing to migrate. */
export const FALLBACK_PERSONA_ID = 'assistant';

const isBlank = (text: string | undefined) => !text || !text.trim();

/** The five built-ins, preceded by "Legacy Custom" when a non-blank legacy prompt is given. */
export function createDefaultPersonas(legacyPrompt?: string): Persona[] {
  const personas = BUILT_IN_PERSONAS.map((persona) => ({ ...persona }));
  if (legacyPrompt === undefined || isBlank(legacyPrompt)) return personas;
  return [
    {
      id: MIGRATED_PERSONA_ID,
      name: 'Legacy Custom',
      prompt: legacyPrompt,
      summary: generateSummary(legacyPrompt),
      isDefault: false,
    },
    ...personas,
  ];
}

/** Turns a single stored system prompt into a persona list and the active id. */
export function migrateToPersonas(systemPrompt: string): {
  personas: Persona[];
  currentPersonaId: string;
} {
  return {
    personas: createDefaultPersonas(systemPrompt),
    currentPersonaId: isBlank(systemPrompt) ? FALLBACK_PERSONA_ID : MIGRATED_PERSONA_ID,
  };
}

export function createPersona(name: string, prompt: string, now: number = Date.now()): Persona {
  const trimmedPrompt = prompt.trim();
  return {
    id: `persona-${now}-${randomBase36(7)}`,
    name: name.trim() || 'Unnamed Persona',
    prompt: trimmedPrompt,
    summary: generateSummary(trimmedPrompt),
    isDefault: false,
  };
}

/** A copy with `changes` applied; a new prompt brings a new summary. */
export function updatePersona(persona: Persona, changes: Partial<Persona>): Persona {
  const updated = { ...persona, ...changes };
  if (changes.prompt !== undefined) updated.summary = generateSummary(changes.prompt);
  return updated;
}

export const deletePersona = (personas: Persona[], id: string): Persona[] =>
  personas.filter((persona) => persona.id !== id);

// A list read from storage may hold entries that are no records at all.
export const findPersonaById = (personas: Persona[], id: string): Persona | undefined =>
  personas.find((persona) => isPlainObject(persona) && persona.id === id);

/**
 * The usable personas of a stored list: an entry without an id or a prompt is
 * skipped; a missing name, summary or default flag is filled in.
 */
export function readPersonas(value: unknown): Persona[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((entry: unknown) => {
    if (!isPlainObject(entry) || typeof entry.id !== 'string' || typeof entry.prompt !== 'string')
      return [];
    return [
      {
        ...entry,
        id: entry.id,
        name: typeof entry.name === 'string' ? entry.name : 'Unnamed Persona',
        prompt: entry.prompt,
        summary: typeof entry.summary === 'string' ? entry.summary : generateSummary(entry.prompt),
        isDefault: entry.isDefault === true,
      },
    ];
  });
}

/** True when a stored persona list (or its absence) reads back unchanged. */
export const isIntactPersonaList = (value: unknown): boolean =>
  value === undefined ||
  (Array.isArray(value) && JSON.stringify(readPersonas(value)) === JSON.stringify(value));
