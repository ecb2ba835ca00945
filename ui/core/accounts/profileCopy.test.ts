import { sessionIdOf } from './backend';
import { copyProfileOncePerSignIn, forgetCopiedSignIn } from './profileCopy';
import { profileOf } from './testing';

const tokenWith = (claims: object) =>
  `e30.${btoa(JSON.stringify(claims)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '')}.sig`;

beforeEach(() => localStorage.clear());

describe('copyProfileOncePerSignIn', () => {
  const profile = profileOf({ current_persona_id: 'analyst' });

  it.each([
    ['the same session again', { id: 'user-1', sessionId: 's1' }, false],
    ['a new session of the same user', { id: 'user-1', sessionId: 's2' }, true],
    ['another user', { id: 'user-2', sessionId: 's1' }, true],
    ['the same user whose session cannot be told', { id: 'user-1', sessionId: null }, false],
  ])('after a copy, %s copies: %s', (_case, signIn, copies) => {
    expect(copyProfileOncePerSignIn(profile, { id: 'user-1', sessionId: 's1' })).toBe(true);
    expect(copyProfileOncePerSignIn(profile, signIn)).toBe(copies);
  });

  it('copies again once the sign-in is forgotten, and survives an unreadable marker', () => {
    const signIn = { id: 'user-1' };
    expect(copyProfileOncePerSignIn(profile, signIn)).toBe(true);
    forgetCopiedSignIn();
    expect(copyProfileOncePerSignIn(profile, signIn)).toBe(true);
    localStorage.setItem('account_profile_copied', '{not json');
    expect(copyProfileOncePerSignIn(profile, signIn)).toBe(true);
    expect(JSON.parse(localStorage.getItem('settings')!).currentPersonaId).toBe('analyst');
  });
});

describe('sessionIdOf', () => {
  it.each([
    ['a token with a session id', tokenWith({ sub: 'u', session_id: 'a?b>c~' }), 'a?b>c~'],
    ['a token without one', tokenWith({ sub: 'u' }), null],
    ['an empty session id', tokenWith({ session_id: '' }), null],
    ['not a token', 'opaque', null],
    ['an unreadable payload', 'e30.%%%.sig', null],
    ['no token', undefined, null],
  ])('%s', (_case, token, expected) => {
    expect(sessionIdOf(token)).toBe(expected);
  });
});
