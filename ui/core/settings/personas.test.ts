import { DEFAULT_SYSTEM_PROMPT } from './defaults';
import {
  createDefaultPersonas,
  createPersona,
  deletePersona,
  findPersonaById,
  migrateToPersonas,
  updatePersona,
} from './personas';
import { generateSummary } from './summary';

const FALLBACK = 'An AI assistant persona.';

describe('generateSummary', () => {
  it.each([
    ['blank prompt', '   \n ', FALLBACK],
    ['only short sentences', 'Be nice. Go!', FALLBACK],
    ['one short sentence of ten characters', 'Be helpful', FALLBACK],
    ['a sentence without an end mark', 'You help people with taxes', 'You help people with taxes.'],
    [
      'a short second sentence ending in "!"',
      'You are a helpful bot. Be very kind!',
      'You are a helpful bot. Be very kind.',
    ],
    [
      'a long second sentence is left out',
      'You are a helpful bot. ' + 'You always answer with great care and much detail for everyone.',
      'You are a helpful bot.',
    ],
    [
      'line feeds become spaces',
      'You answer\n\n\nin haiku form only',
      'You answer in haiku form only.',
    ],
    [
      'the default prompt gives its first line',
      DEFAULT_SYSTEM_PROMPT,
      DEFAULT_SYSTEM_PROMPT.split('\n')[0],
    ],
  ])('%s', (_name, prompt, summary) => {
    expect(generateSummary(prompt)).toBe(summary);
  });

  it('cuts a summary over 120 characters to 117 and "..."', () => {
    const summary = generateSummary('word '.repeat(40));
    expect(summary).toHaveLength(120);
    expect(summary).toBe('word '.repeat(40).trim().slice(0, 117) + '...');
  });

  it('never cuts an emoji in two', () => {
    const prompt = 'a'.repeat(116) + '😀😀 and more words';
    expect(generateSummary(prompt)).toBe('a'.repeat(116) + '😀...');
  });
});

describe('migration', () => {
  it('puts "Legacy Custom" with the untrimmed prompt in front of the five built-ins', () => {
    const { personas, currentPersonaId } = migrateToPersonas('  Be terse.  ');
    expect(currentPersonaId).toBe('migrated-custom');
    expect(personas.map((p) => p.id)).toEqual([
      'migrated-custom',
      'professor',
      'cofounder',
      'friend',
      'assistant',
      'analyst',
    ]);
    expect(personas[0]).toEqual({
      id: 'migrated-custom',
      name: 'Legacy Custom',
      prompt: '  Be terse.  ',
      summary: FALLBACK,
      isDefault: false,
    });
    expect(personas.slice(1).every((p) => p.isDefault)).toBe(true);
  });

  it('gives the five built-ins and "assistant" for a blank prompt', () => {
    const { personas, currentPersonaId } = migrateToPersonas(' \n');
    expect(personas).toHaveLength(5);
    expect(currentPersonaId).toBe('assistant');
  });

  it('hands out fresh copies of the built-ins', () => {
    const first = createDefaultPersonas();
    first[0].name = 'changed';
    expect(createDefaultPersonas()[0].name).toBe('Professor');
  });
});

describe('persona records', () => {
  it('creates a persona with a trimmed prompt, a default name and a fresh id', () => {
    const persona = createPersona('  ', '  You are a careful editor of prose.  ', 1700000000000);
    expect(persona).toMatchObject({
      name: 'Unnamed Persona',
      prompt: 'You are a careful editor of prose.',
      summary: 'You are a careful editor of prose.',
      isDefault: false,
    });
    expect(persona.id).toMatch(/^persona-1700000000000-[0-9a-z]{1,7}$/);
  });

  it('recomputes the summary only when the prompt changes', () => {
    const persona = createPersona('Editor', 'You are a careful editor of prose.');
    expect(updatePersona(persona, { name: 'Ed' }).summary).toBe(persona.summary);
    const updated = updatePersona(persona, { prompt: 'You write limericks for children.' });
    expect(updated.summary).toBe('You write limericks for children.');
    expect(persona.prompt).toBe('You are a careful editor of prose.');
  });

  it('finds and deletes by id', () => {
    const personas = createDefaultPersonas();
    expect(findPersonaById(personas, 'friend')?.name).toBe('Friend');
    expect(findPersonaById(personas, 'nobody')).toBeUndefined();
    expect(deletePersona(personas, 'friend').map((p) => p.id)).not.toContain('friend');
  });
});
