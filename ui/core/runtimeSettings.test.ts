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

  it.each([
    ['nothing set: the public site', {}, 'https://quenvar.app/auth/confirmed'],
    [
      'the product site set',
      { productSiteUrl: 'https://site.example/' },
      'https://site.example/auth/confirmed',
    ],
    [
      'its own setting, over the product site',
      { productSiteUrl: 'https://site.example', accountsConfirmationUrl: 'https://x.example/ok' },
      'https://x.example/ok',
    ],
    [
      'an address a browser cannot open',
      { accountsConfirmationUrl: 'quenvar://localhost/auth' },
      'https://quenvar.app/auth/confirmed',
    ],
  ])('leads the sign-up confirmation link to a web page (%s)', (_, answer, expected) => {
    expect(pageSettingsFrom(answer).accountsConfirmationUrl).toBe(expected);
  });
});
