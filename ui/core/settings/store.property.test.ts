// @vitest-environment jsdom
import fc from 'fast-check';
import { isPlainObject } from '../storage';
import { isIntactPersonaList } from './personas';
import { loadSettingsFromStorage } from './store';

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const value = fc.jsonValue({ maxDepth: 2 });
const persona = fc.record(
  {
    id: fc.oneof(fc.constantFrom('assistant', 'x'), fc.string(), value),
    name: fc.oneof(fc.string(), value),
    prompt: fc.oneof(fc.string(), value),
    summary: fc.oneof(fc.string(), value),
    isDefault: fc.oneof(fc.boolean(), value),
  },
  { requiredKeys: ['id', 'prompt'] },
);
const record = fc.record(
  {
    personas: fc.oneof(fc.array(fc.oneof(persona, value), { maxLength: 4 }), value),
    systemPrompt: fc.oneof(fc.string(), value),
    currentPersonaId: fc.oneof(fc.constantFrom('assistant', 'migrated-custom', 'x'), value),
    apiKey: fc.string(),
    selectedModel: fc.oneof(fc.string(), value),
    somethingNewer: value,
  },
  { requiredKeys: [] },
);
/** What may be found under "settings": a record of any age, other JSON, or no JSON at all. */
const storedText = fc.oneof(
  record.map((r) => JSON.stringify(r)),
  value.map((v) => JSON.stringify(v)),
  fc.string(),
);

const backups = () =>
  Object.keys(localStorage)
    .filter((key) => key.startsWith('settings_backup_'))
    .map((key) => localStorage.getItem(key));

function parsed(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

describe('loadSettingsFromStorage (properties)', () => {
  it('always gives usable personas, and a second load gives the same and writes nothing', () => {
    fc.assert(
      fc.property(storedText, (text) => {
        localStorage.clear();
        localStorage.setItem('settings', text);
        const first = loadSettingsFromStorage();
        expect(first.personas.length).toBeGreaterThan(0);
        for (const p of first.personas) {
          expect([p.id, p.name, p.prompt, p.summary].map((field) => typeof field)).toEqual(
            Array(4).fill('string'),
          );
          expect(typeof p.isDefault).toBe('boolean');
        }
        const setItem = vi.spyOn(Storage.prototype, 'setItem');
        expect(loadSettingsFromStorage()).toEqual(first);
        expect(setItem).not.toHaveBeenCalled();
        setItem.mockRestore();
      }),
    );
  });

  it('never loses what it cannot read as it is, nor the keys of a record it migrates', () => {
    fc.assert(
      fc.property(storedText, (text) => {
        localStorage.clear();
        localStorage.setItem('settings', text);
        loadSettingsFromStorage();
        const now = localStorage.getItem('settings') as string;
        if (now === text || backups().includes(text)) return;
        // Replaced without a copy: only an intact record may be, and its
        // other keys must all still be there.
        const old = parsed(text);
        expect(isPlainObject(old) && isIntactPersonaList(old.personas)).toBe(true);
        // The persona fields are rewritten by the migration itself.
        const migrated = new Set(['personas', 'systemPrompt', 'currentPersonaId']);
        const kept = Object.fromEntries(
          Object.entries(old as object).filter(([key]) => !migrated.has(key)),
        );
        expect(JSON.parse(now)).toMatchObject(kept);
      }),
    );
  });
});
