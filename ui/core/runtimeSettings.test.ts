import { describe, expect, it } from 'vitest';

import { pageSettingsFrom } from './runtimeSettings';

describe('pageSettingsFrom', () => {
  it.each([
    [
      'both set',
      { url: 'https://proj.example/', key: ' pk ' },
      { url: 'https://proj.example', key: 'pk' },
    ],
    ['no key', { url: 'https://proj.example', key: null }, null],
    ['no address', { url: null, key: 'pk' }, null],
    ['not an address', { url: 'proj.example', key: 'pk' }, null],
    ['a host without accounts', undefined, null],
  ])('reads the accounts backend only when it is usable (%s)', (_, accounts, expected) => {
    expect(pageSettingsFrom({ accounts }).accounts).toEqual(expected);
  });

  it('sends speech to its own base, else to the OpenAI base', () => {
    const openai = { apiBases: { openai: 'http://127.0.0.1:9' } };
    expect(pageSettingsFrom(openai).transcriptionApiBase).toBe('http://127.0.0.1:9');
    expect(
      pageSettingsFrom({ ...openai, transcriptionApiBase: 'http://127.0.0.1:7/' })
        .transcriptionApiBase,
    ).toBe('http://127.0.0.1:7');
  });

  it('keeps the voice asset base only when it is an address', () => {
    expect(pageSettingsFrom({ voiceAssetBase: 'http://127.0.0.1:9/vad/' }).voiceAssetBase).toBe(
      'http://127.0.0.1:9/vad',
    );
    expect(pageSettingsFrom({ voiceAssetBase: '' }).voiceAssetBase).toBeNull();
  });
});
